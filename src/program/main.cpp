// The reader of Lantern #3. Options are settled before the screen is touched.
#include <cstdio>
#include <string_view>

#include "flow/Flow.h"
#include "program/Backends.h"
#include "system/IssueFolder.h"

namespace {

// The name is printed with %s through data(), which works because the literal is NUL-terminated.
constexpr std::string_view ProgramName = "lantern";
// The font's licence asks for its credit wherever the glyphs are shown.
constexpr std::string_view FontCredit =
    "The VGA glyphs are \"Px IBM VGA9\" from The Ultimate Oldschool PC Font Pack\n"
    "by VileR (https://int10h.org/oldschool-pc-fonts/), licensed CC BY-SA 4.0.";

void PrintHelp() {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "Reads issue #3 of the Lantern magazine in this terminal or in a window. Run in\n"
      "the issue's directory (LANTERN3.DAT, ZEPHYRUS.006 and ZEPHYRUS.007, in any\n"
      "case), it reads that issue; anywhere else, an installed lantern reads the\n"
      "installed issue in a private working folder of its own.\n"
      "\n"
      "Keys: Up and Down move, Enter opens, F1 shows help, Escape goes back. In a\n"
      "window, Alt+Enter or F11 switches to full screen and back.\n"
      "\n"
      "  --help             show this help and exit\n"
      "  --version          show the version and exit\n",
      ProgramName.data());
  // A backend with no options of its own returns an empty text and adds nothing; a text without a
  // final line end gets one, so the help always ends a line.
  std::string_view PlatformHelp = program::BackendOptionHelp();
  if (!PlatformHelp.empty()) {
    std::fwrite(PlatformHelp.data(), 1, PlatformHelp.size(), stdout);
    if (PlatformHelp.back() != '\n') std::fputc('\n', stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments are taken left to right, and --help or --version ends the run at once, so "--help
  // --bogus" prints help while "--bogus --help" fails with exit code 2.
  for (int i = 1; i < argc; ++i) {
    std::string_view Option = argv[i];
    if (Option == "--help") {
      PrintHelp();
      return 0;
    }
    if (Option == "--version") {
      std::printf("%s %s\n%s\n", ProgramName.data(), LANTERN_VERSION, FontCredit.data());
      return 0;
    }
    if (program::TakeBackendOption(Option)) continue;
    // An argument starting with '-' is called an option, anything else an argument.
    std::fprintf(stderr, "%s: unknown %s '%s'; try '%s --help'\n", ProgramName.data(),
                 Option.starts_with("-") ? "option" : "argument", argv[i], ProgramName.data());
    return 2;
  }
  // The working folder is settled before a backend is chosen, so its failure messages reach stderr
  // before the screen is touched.
  sys::EnterIssueFolder();
  program::ChooseBackend();
  flow::RunProgram();
}
