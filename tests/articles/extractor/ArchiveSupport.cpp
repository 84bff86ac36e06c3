/*
 * Pattern makes varied test bytes. RunChild forks, runs a program in a given directory with its
 * stdout and stderr drained through two pipes, and waits for it to end. Pack builds the packing
 * tool's command line and runs it through RunChild, throwing when the tool exits nonzero.
 */
#include "tests/articles/extractor/ArchiveSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace archivetest {

std::string Pattern(std::size_t Size) {
  // Each block of 37 bytes opens with these five bytes, and all other bytes come from the formula:
  // for example, i = 5 gives (655 + 0) & 0xFF = 143.
  constexpr char Specials[] = {'\r', '\n', '\x1a', '\0', '\n'};
  std::string Data(Size, ' ');
  for (std::size_t i = 0; i < Size; ++i)
    Data[i] = i % 37 < 5 ? Specials[i % 37] : static_cast<char>((i * 131 + i / 7) & 0xFF);
  return Data;
}

namespace {

std::string Drain(int Descriptor) {
  std::string Text;
  char Block[4096];
  // A read of zero is end of file, which comes only once every write end is closed. EINTR retries
  // the read, and any other error stops it with what was read so far.
  for (ssize_t Got; (Got = read(Descriptor, Block, sizeof Block)) != 0;) {
    if (Got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Text.append(Block, static_cast<std::size_t>(Got));
  }
  close(Descriptor);
  return Text;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& Arguments, const std::filesystem::path& Directory) {
  std::vector<char*> Argv;
  for (const std::string& Each : Arguments) Argv.push_back(const_cast<char*>(Each.c_str()));
  Argv.push_back(nullptr);
  int Output[2], Errors[2];
  if (pipe(Output) != 0 || pipe(Errors) != 0) throw std::runtime_error("pipe failed");
  pid_t Child = fork();
  if (Child < 0) throw std::runtime_error("fork failed");
  if (Child == 0) {
    dup2(Output[1], 1);
    dup2(Errors[1], 2);
    close(Output[0]);
    close(Errors[0]);
    // Exit code 126 marks a failed chdir and 127 a failed execv, which does not search PATH.
    if (chdir(Directory.c_str()) != 0) _exit(126);
    execv(Argv[0], Argv.data());
    _exit(127);
  }
  // Without these closes, Drain would never see end of file.
  close(Output[1]);
  close(Errors[1]);
  ChildResult Result;
  // Small outputs only: the tools print a line at most, so one pipe cannot fill.
  Result.Output = Drain(Output[0]);
  Result.Errors = Drain(Errors[0]);
  int Status = 0;
  while (waitpid(Child, &Status, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  if (WIFEXITED(Status)) Result.ExitCode = WEXITSTATUS(Status);
  return Result;
}

void Pack(const std::filesystem::path& Archive, const std::vector<std::filesystem::path>& Texts) {
  std::vector<std::string> Arguments = {LANTERN_PACK, Archive.string(), LANTERN_EXTRACTOR};
  for (const std::filesystem::path& Text : Texts) Arguments.push_back(Text.string());
  ChildResult Packed = RunChild(Arguments, Archive.parent_path());
  if (Packed.ExitCode != 0) throw std::runtime_error("packing failed: " + Packed.Errors);
}

}  // namespace archivetest
