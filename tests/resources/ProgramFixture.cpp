/*
 * Builds program files for the tests by writing an image and its chunks into a temporary directory
 * and spawning the resource-appending tool to join them. It also reads the built bytes back,
 * slices one screen out of a built file, makes patterned or uniform screen data, and lists
 * directory entries in lower case. BuildProgram relies on WriteFile for the inputs and on Run for
 * the tool, and it throws unless the tool exits with 0.
 */
#include "tests/resources/ProgramFixture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/ResourceTrailer.h"
#include "core/ScreenImage.h"
#include "tests/support/Files.h"

extern char** environ;

namespace fixture {

int Run(const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  for (const std::string& Each : Arguments) Argv.push_back(const_cast<char*>(Each.c_str()));
  Argv.push_back(nullptr);
  pid_t Child = 0;
  // posix_spawn does not search PATH, so Argv[0] must be a path. A failed spawn returns -1, which
  // is also what a child that did not exit normally gives.
  if (posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return -1;
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

void WriteFile(const std::string& Path, const Bytes& Content) {
  support::WriteFile(Path, {reinterpret_cast<const char*>(Content.data()), Content.size()});
}

std::string Lower(std::string Name) {
  for (char& Character : Name) Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
  return Name;
}

std::set<std::string> FilesIn(const std::string& Directory) {
  std::set<std::string> Names;
  for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Directory))
    Names.insert(Lower(Entry.path().filename().string()));
  return Names;
}

Bytes ReadFile(const std::string& Path) {
  const std::string Content = support::ReadFile(Path);
  return Bytes(Content.begin(), Content.end());
}

Bytes Pattern(int Seed, std::size_t Size) {
  Bytes Content(Size);
  // Byte i is Seed*37 + 7i + i/251, truncated to eight bits: Seed 3 gives 111, 118, 125 and so on.
  // The i/251 term makes bytes 256 apart differ, which 7i alone would repeat.
  for (std::size_t i = 0; i < Size; ++i) Content[i] = static_cast<std::uint8_t>(Seed * 37 + i * 7 + i / 251);
  return Content;
}

Bytes ScreenOf(char Character) {
  Bytes Content(core::ScreenBytes);
  for (std::size_t i = 0; i < Content.size(); i += 2) {
    Content[i] = static_cast<std::uint8_t>(Character);
    // Each cell takes two bytes: the character in the even byte and the attribute in the odd one.
    Content[i + 1] = 0x07;
  }
  return Content;
}

Bytes ScreenOfProgram(const Bytes& Program, int Number) {
  constexpr int LastScreen = 11;
  // The start is counted back from the end past a trailer of ten sizes and then whole screens:
  // Number 11 lies one screen before the trailer, and Number 3 lies nine screens before it.
  const std::size_t Start = Program.size() - core::TrailerBytes(LastScreen - 1) -
                            core::ScreenBytes * static_cast<std::size_t>(LastScreen + 1 - Number);
  return Bytes(Program.begin() + static_cast<std::ptrdiff_t>(Start),
               Program.begin() + static_cast<std::ptrdiff_t>(Start + core::ScreenBytes));
}

std::string BuildProgram(const TempDir& Dir, const std::string& Name, const Bytes& Image,
                         const std::vector<Bytes>& Chunks) {
  // The arguments are the tool, then the output, then the image, then the chunks in order. The
  // store tests read chunk i back as resource i + 3.
  std::vector<std::string> Arguments = {LANTERN_APPEND_RESOURCES, Dir / Name, Dir / (Name + ".image")};
  WriteFile(Arguments.back(), Image);
  for (std::size_t i = 0; i < Chunks.size(); ++i) {
    Arguments.push_back(Dir / (Name + ".chunk" + std::to_string(i)));
    WriteFile(Arguments.back(), Chunks[i]);
  }
  if (Run(Arguments) != 0) throw std::runtime_error("the resource tool failed");
  return Dir / Name;
}

}  // namespace fixture
