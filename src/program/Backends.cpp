// The terminal, or the window when the user asks for one or when the program
// has no terminal but a display (as when it is started from a desktop). The
// window lives in a module of its own, loaded only then, so that a reader in a
// terminal never maps SDL and the libraries it brings.
#include "program/Backends.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/Text.h"
#include "display/Platform.h"
#include "display/terminal/Terminal.h"
#include "display/window/Window.h"
#include "system/ProgramPath.h"

namespace program {
namespace {

constexpr std::string_view WindowOption = "--window";
constexpr std::string_view FourThreeOption = "--aspect=4:3";
constexpr std::string_view WindowHelp =
    "  --window           show the issue in a window (the default with no terminal)";
constexpr std::string_view FourThreeHelp = "  --aspect=4:3       in a window, the 4:3 picture of a VGA monitor";

// Where the module is looked for, relative to the program's folder: beside the
// program (a build, an issue folder), then where an installed program's
// libraries lie.
constexpr std::string_view ModuleFolders[] = {"/", "/../lib/lantern/"};

struct Choice {
  bool WindowAsked = false;
  window::Settings Window;
  std::array<char, 512> Help{};
  std::size_t HelpLength = 0;
};

Choice Backends;

bool WindowWanted() {
  if (Backends.WindowAsked) return true;
  bool OnTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return !OnTerminal && window::DisplayNamed();
}

// Adds a backend's help lines, one line apart from those before.
void AppendHelp(std::string_view Lines) {
  while (!Lines.empty() && Lines.back() == '\n') Lines.remove_suffix(1);
  if (Lines.empty()) return;
  auto Put = [](char Each) {
    if (Backends.HelpLength < Backends.Help.size()) Backends.Help[Backends.HelpLength++] = Each;
  };
  if (Backends.HelpLength > 0) Put('\n');
  for (char Each : Lines) Put(Each);
}

[[noreturn]] void NoWindow(const char* Why) {
  std::fprintf(stderr, "lantern: no window: %s\n", Why);
  std::exit(1);
}

// The window module's backend, from the first place that has the module.
const platform::Backend& LoadWindow() {
  std::string_view Program = sys::ProgramPath();
  const std::size_t LastSlash = Program.rfind('/');
  std::string_view Folder = Program.substr(0, LastSlash == std::string_view::npos ? 0 : LastSlash);
  for (std::string_view Under : ModuleFolders) {
    std::array<char, 4096> Path{};
    int Length = std::snprintf(Path.data(), Path.size(), "%.*s%.*s%s", static_cast<int>(Folder.size()), Folder.data(),
                               static_cast<int>(Under.size()), Under.data(), window::ModuleFile);
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Path.size() || access(Path.data(), F_OK) != 0) continue;
    void* Module = dlopen(Path.data(), RTLD_NOW | RTLD_LOCAL);
    if (Module == nullptr) NoWindow(dlerror());
    auto Entry = reinterpret_cast<window::ModuleEntryType>(dlsym(Module, window::ModuleEntry));
    if (Entry == nullptr) NoWindow(dlerror());
    return *Entry(&Backends.Window);
  }
  NoWindow("lantern-window.so is missing (install lantern-window)");
}

}  // namespace

bool TakeBackendOption(std::string_view Option) {
  if (Option == WindowOption) {
    Backends.WindowAsked = true;
    return true;
  }
  if (Option == FourThreeOption) {
    Backends.Window.FourThree = true;
    return true;
  }
  return terminal::TakeOption(Option);
}

std::string_view BackendOptionHelp() {
  if (Backends.HelpLength == 0) {
    AppendHelp(WindowHelp);
    AppendHelp(terminal::OptionHelp());
    AppendHelp(FourThreeHelp);
  }
  return {Backends.Help.data(), Backends.HelpLength};
}

void ChooseBackend() { platform::UseBackend(WindowWanted() ? LoadWindow() : terminal::Backend); }

}  // namespace program
