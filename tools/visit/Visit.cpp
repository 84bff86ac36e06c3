/*
 * Plays scripted visits on the headless platform. Run hooks the platform's key reads and waits to
 * a Walk, which gives each step's key at its key read, or at the first wait before it when the
 * step is typed ahead. It then reports the exit code and the number of key reads. Play wraps Run
 * in a Scratch copy of the issue, turning a missing file, an unended run or a thrown error into a
 * message. Session resets the platform and restores the folder however Run ends, and Messages
 * writes usage and failure lines to standard error.
 */
#include "tools/visit/Visit.h"

#include <stdlib.h>

#include <cstdio>
#include <stdexcept>

#include "display/headless/Headless.h"
#include "flow/Flow.h"
#include "system/ProgramPath.h"

namespace visit {

namespace fs = std::filesystem;

const Step* Walk::KeyRead(bool& Give) {
  Give = false;
  // Past the last step Next still grows, so KeyReads counts the read the visit had no key for, and
  // Last turns nullptr.
  if (Next >= Steps.size()) {
    ++Next;
    return nullptr;
  }
  const Step& Taken = Steps[Next++];
  // A typed-ahead key that TypeAhead already pushed is not given twice; clearing AheadGiven lets
  // the next ahead step be typed.
  Give = !(Taken.Ahead && AheadGiven);
  AheadGiven = false;
  return &Taken;
}

const Step* Walk::TypeAhead() {
  // AheadGiven keeps later waits from pushing the same ahead key again.
  if (AheadGiven || Next >= Steps.size() || !Steps[Next].Ahead) return nullptr;
  AheadGiven = true;
  return &Steps[Next];
}

Scratch::Scratch(const fs::path& IssueDir, std::span<const std::string_view> Also) {
  std::string Template = (fs::temp_directory_path() / "lantern-visit-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in Template in place, so Template names the new folder.
  if (mkdtemp(Template.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  Root = Template;
  for (const std::span<const std::string_view> Names : {std::span<const std::string_view>(IssueFiles), Also}) {
    for (const std::string_view Name : Names) {
      if (!Absent.empty()) return;
      // Copying stops at the first absent name; later files are left uncopied.
      if (!fs::exists(IssueDir / Name)) {
        Absent = Name;
        return;
      }
      fs::copy_file(IssueDir / Name, Root / Name);
    }
  }
}

Scratch::~Scratch() {
  std::error_code Ignored;
  fs::remove_all(Root, Ignored);
}

namespace {

// Leaves the visit's folder and the headless platform as they were found,
// however the run ends.
struct Session {
  fs::path Before = fs::current_path();
  ~Session() {
    headless::Reset();
    std::error_code Ignored;
    fs::current_path(Before, Ignored);
  }
};

void Give(const Step* Taken) {
  // Close pushes no key, as the program never reads it.
  if (Taken->Key == Press::Close) return;
  const platform::Key Key = FactsOf(Taken->Key).Bios;
  headless::PushKey(Key.Char, Key.Scan);
}

}  // namespace

Outcome Run(std::span<const Step> Steps, const fs::path& Folder, const std::string& Program, const Watch& Watching) {
  Session Around;
  fs::current_path(Folder);
  headless::Reset();
  sys::SetProgramPath(Program);
  Walk Way(Steps);
  int WaitsSinceKeyRead = 0;
  headless::OnKeyRead([&] {
    // Taken before KeyRead advances, so Read counts from 0.
    const std::size_t Read = Way.KeyReads();
    bool Due = false;
    const Step* Next = Way.KeyRead(Due);
    if (Due) Give(Next);
    WaitsSinceKeyRead = 0;
    if (Watching.KeyRead) Watching.KeyRead(Read, Next);
  });
  headless::OnWait([&](std::uint16_t Milliseconds) {
    if (Watching.Wait) Watching.Wait(Way.Last(), ++WaitsSinceKeyRead, Milliseconds);
    if (const Step* Ahead = Way.TypeAhead()) Give(Ahead);
  });
  Outcome Result;
  try {
    Result.ExitCode = headless::RunProgram(flow::RunProgram);
  } catch (const headless::ScriptExhausted&) {
    Result.OutOfKeys = true;
  }
  Result.KeyReads = Way.KeyReads();
  return Result;
}

std::string Play(std::span<const Step> Steps, const fs::path& IssueDir, const Watch& Watching, int& ExitCode) {
  ExitCode = -1;
  try {
    const Scratch Issue(IssueDir);
    if (!Issue.Missing().empty()) return "the issue in " + IssueDir.string() + " has no " + Issue.Missing();
    const Outcome Result = Run(Steps, Issue.Path(), Issue.Program(), Watching);
    ExitCode = Result.ExitCode;
    // With 3 steps, KeyReads is exactly 3 only when the program ended before a fourth key read.
    if (Result.ExitCode == -1 || Result.KeyReads != Steps.size()) return "the program did not end on the last key";
  } catch (const std::exception& Error) {
    return std::string("the visit went astray: ") + Error.what();
  }
  return {};
}

bool Messages::Called(int Count, int Wanted, const char* Usage) const {
  // Count includes the program's own name, so Wanted 2 needs Count 3.
  if (Count == Wanted + 1) return true;
  std::fprintf(stderr, "usage: %s %s\n", Program, Usage);
  return false;
}

bool Messages::Fail(const std::string& Message) {
  std::fprintf(stderr, "%s: %s\n", Program, Message.c_str());
  Failed = true;
  return false;
}

}  // namespace visit
