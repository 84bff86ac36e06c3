// The reader as built, in a window on a virtual X server (Xvfb): keys typed
// with xdotool, the window taken with xwd and compared pixel for pixel with the
// VGA picture of the screens the same visit shows on the headless platform.
// Skipped where Xvfb, xdotool or xwd are missing, except when run by the
// project's scripts, which install them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/display/window/WindowSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Installed(const char* Program) {
  return std::system((std::string("command -v ") + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// A virtual X server on a display number of its own choosing.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int Ready[2];
    if (pipe(Ready) != 0) return;
    Server = fork();
    if (Server == 0) {
      close(Ready[0]);
      std::string Fd = std::to_string(Ready[1]);
      int Empty = open("/dev/null", O_RDWR);
      dup2(Empty, STDOUT_FILENO);
      dup2(Empty, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(Ready[1]);
    // Xvfb writes the display's number once it takes connections, and fails
    // if the line cannot be written whole: read up to its end.
    std::string Number;
    pollfd Wait{Ready[0], POLLIN, 0};
    char Byte = 0;
    while (poll(&Wait, 1, 10000) == 1 && read(Ready[0], &Byte, 1) == 1 && Byte != '\n') Number += Byte;
    if (Byte == '\n' && !Number.empty()) Name = ":" + Number;
    close(Ready[0]);
  }
  ~VirtualDisplay() {
    if (Server <= 0) return;
    kill(Server, SIGTERM);
    waitpid(Server, nullptr, 0);
  }
  bool Up() const { return !Name.empty(); }

  // Runs an X client's command line on this display; its standard output.
  std::string Run(const std::string& Command) const {
    std::string Output;
    std::FILE* Pipe = popen(("DISPLAY=" + Name + " " + Command + " 2>/dev/null").c_str(), "r");
    if (Pipe == nullptr) return Output;
    char Buffer[256];
    while (std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr) Output += Buffer;
    pclose(Pipe);
    return Output;
  }

  std::string Name;

 private:
  pid_t Server = -1;
};

// The window's pixels from an XWD file as 0xFFRRGGBB; empty when unreadable.
std::vector<std::uint32_t> ReadXwd(const std::string& Path, int& Width, int& Height) {
  std::vector<std::uint8_t> File;
  try {
    File = windowtest::ReadBytes(Path);
  } catch (const std::exception&) {
    return {};
  }
  if (File.size() < 100) return {};
  auto Field = [&File](int Index) {
    const std::uint8_t* At = &File[static_cast<std::size_t>(Index * 4)];
    return std::uint32_t{At[0]} << 24 | std::uint32_t{At[1]} << 16 | std::uint32_t{At[2]} << 8 | At[3];
  };
  const std::uint32_t HeaderSize = Field(0), BitsPerPixel = Field(11), BytesPerLine = Field(12);
  const bool LsbFirst = Field(7) == 0;
  const std::uint32_t RedMask = Field(14), GreenMask = Field(15), BlueMask = Field(16), Colours = Field(19);
  Width = static_cast<int>(Field(4));
  Height = static_cast<int>(Field(5));
  const std::size_t Start = HeaderSize + Colours * 12;
  if (BitsPerPixel != 32 || File.size() < Start + static_cast<std::size_t>(Height) * BytesPerLine) return {};
  auto Channel = [](std::uint32_t Pixel, std::uint32_t Mask) {
    while (Mask != 0 && (Mask & 1) == 0) {
      Mask >>= 1;
      Pixel >>= 1;
    }
    return Pixel & Mask;
  };
  std::vector<std::uint32_t> Pixels;
  for (int Y = 0; Y < Height; ++Y) {
    for (int X = 0; X < Width; ++X) {
      const std::uint8_t* At =
          &File[Start + static_cast<std::size_t>(Y) * BytesPerLine + static_cast<std::size_t>(X) * 4];
      std::uint32_t Pixel =
          LsbFirst ? (std::uint32_t{At[3]} << 24 | std::uint32_t{At[2]} << 16 | std::uint32_t{At[1]} << 8 | At[0])
                   : (std::uint32_t{At[0]} << 24 | std::uint32_t{At[1]} << 16 | std::uint32_t{At[2]} << 8 | At[3]);
      Pixels.push_back(0xFF000000u | Channel(Pixel, RedMask) << 16 | Channel(Pixel, GreenMask) << 8 |
                       Channel(Pixel, BlueMask));
    }
  }
  return Pixels;
}

class Xvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* Program : {"Xvfb", "xdotool", "xwd"}) {
      if (Installed(Program)) continue;
      if (std::getenv("LANTERN_TESTS_FROM_SCRIPTS") != nullptr) FAIL() << Program << " is not installed";
      GTEST_SKIP() << Program << " is not installed (scripts/setup.sh installs it)";
    }
    if (!Issue.Missing().empty()) GTEST_SKIP() << "the issue is not built: " << Issue.Missing();
    Display = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(Display->Up()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (Reader > 0) windowtest::AwaitExit(Reader, 0);
  }

  // Starts the reader in the copied issue on the virtual display; the
  // window's id once it is there.
  // With Output, its standard output goes to that file, as to a terminal.
  std::string StartReader(const std::vector<std::string>& Arguments, const std::string& Output = "") {
    std::vector<std::string> Command = {Issue.Program()};
    Command.insert(Command.end(), Arguments.begin(), Arguments.end());
    if (!Output.empty()) Command.insert(Command.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >'" + Output + "'"});
    Reader =
        windowtest::Spawn(Command, Issue.Path().string(),
                          {"DISPLAY=" + Display->Name, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_RENDER_DRIVER="});
    std::string Id = Display->Run("timeout 10 xdotool search --sync --name '^Lantern'");
    while (!Id.empty() && (Id.back() == '\n' || Id.back() == ' ')) Id.pop_back();
    if (Id.find('\n') != std::string::npos) Id.erase(Id.find('\n'));
    return Id;
  }

  // Takes the window until it shows State, for up to Seconds; what still
  // differed when it did not.
  std::string AwaitPicture(const std::string& Window, const windowtest::ConsoleState& State, double Seconds = 20) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    std::string Differences = "no picture taken";
    const std::string Shot = Issue / "shot.xwd";
    while (std::chrono::steady_clock::now() < Deadline) {
      Display->Run("xwd -silent -id " + Window + " -out '" + Shot + "'");
      int Width = 0, Height = 0;
      std::vector<std::uint32_t> Pixels = ReadXwd(Shot, Width, Height);
      if (Width != vga::FrameWidth || Height != vga::FrameHeight) {
        Differences = "the window is " + std::to_string(Width) + "x" + std::to_string(Height);
      } else {
        Differences = windowtest::PictureDifferences(State, Pixels.data());
        if (Differences.empty()) return {};
      }
      std::this_thread::sleep_for(100ms);
    }
    return Differences;
  }

  void Type(const std::string& Window, const std::string& Keys) {
    Display->Run("xdotool windowfocus --sync " + Window + " key " + Keys);
  }

  // Closes the end screen with a key; the reader's exit code, or -1 when it did not end.
  int CloseEndScreen(const std::string& Window) {
    Type(Window, "space");
    std::optional<int> Status = windowtest::AwaitExit(Reader, 10);
    Reader = -1;
    return Status && WIFEXITED(*Status) ? WEXITSTATUS(*Status) : -1;
  }

  windowtest::IssueCopy Issue, Headless;
  std::unique_ptr<VirtualDisplay> Display;
  pid_t Reader = -1;
};

TEST_F(Xvfb, TheReaderAsBuiltShowsItsScreensInAWindow) {
  const windowtest::Course Expected = windowtest::RunHeadless(tours::WindowQuit, Headless, Headless.Program());
  ASSERT_EQ(Expected.KeyReads.size(), 2u);

  const std::string Window = StartReader({"--window"});
  ASSERT_FALSE(Window.empty()) << "no window appeared";
  EXPECT_EQ(AwaitPicture(Window, Expected.KeyReads[0]), "") << "the title screen";
  Type(Window, "Return");
  EXPECT_EQ(AwaitPicture(Window, Expected.KeyReads[1]), "") << "the main menu";
  Type(Window, "q");
  EXPECT_EQ(AwaitPicture(Window, Expected.End), "") << "the end screen";
  // The end screen stays until a key, the title saying so.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(waitpid(Reader, nullptr, WNOHANG), 0) << "the window closed by itself";
  const std::string Title = Display->Run("xdotool getwindowname " + Window);
  EXPECT_NE(Title.find("ended"), std::string::npos) << Title;
  EXPECT_NE(Title.find("close"), std::string::npos) << Title;
  EXPECT_EQ(CloseEndScreen(Window), 0);
}

TEST_F(Xvfb, WithoutATerminalTheReaderOpensAWindowWhereCtrlCBreaks) {
  const windowtest::Course Expected = windowtest::RunHeadless(tours::WindowBreakOnTitle, Headless, Headless.Program());
  ASSERT_EQ(Expected.ExitCode, 255);

  // No --window: its input is not a terminal, and a display is there.
  const std::string Window = StartReader({});
  ASSERT_FALSE(Window.empty()) << "no window appeared";
  EXPECT_EQ(AwaitPicture(Window, Expected.KeyReads[0]), "") << "the title screen";
  Type(Window, "ctrl+c");
  EXPECT_EQ(AwaitPicture(Window, Expected.End), "") << "the break line";
  EXPECT_EQ(CloseEndScreen(Window), 255);
}

// Reads a file whole; empty when there is none.
std::string Slurp(const std::string& Path) {
  std::vector<std::uint8_t> Bytes;
  try {
    Bytes = windowtest::ReadBytes(Path);
  } catch (const std::exception&) {
  }
  return {Bytes.begin(), Bytes.end()};
}

// A window manager keeps a window's minimum size; a bare X server has none,
// and the window grows back by itself.
TEST_F(Xvfb, TheWindowGrowsBackToThePictureAtOnce) {
  const std::string Window = StartReader({"--window"});
  ASSERT_FALSE(Window.empty()) << "no window appeared";
  Display->Run("xdotool windowsize " + Window + " 300 200");
  std::string Geometry;
  for (int Tries = 0; Tries < 50; ++Tries) {
    std::this_thread::sleep_for(100ms);
    Geometry = Display->Run("xdotool getwindowgeometry " + Window);
    if (Geometry.find("Geometry: 720x400") != std::string::npos) break;
  }
  EXPECT_NE(Geometry.find("Geometry: 720x400"), std::string::npos) << Geometry;
  kill(Reader, SIGTERM);
}

// The run-time error report is the program's last word: it reaches the
// terminal too, and the copy it failed to make stays as the report left it.
TEST_F(Xvfb, ARunTimeErrorReachesTheTerminalToo) {
  fs::create_directory(Issue.Path() / "LANTERN3.EXE");  // where the copy goes
  const std::string Output = Issue / "stdout.txt";
  const std::string Window = StartReader({"--window"}, Output);
  ASSERT_FALSE(Window.empty()) << "no window appeared";
  std::this_thread::sleep_for(3500ms);  // the teaser
  Type(Window, "Return");
  std::this_thread::sleep_for(1500ms);
  Type(Window, "e");  // the editorial: a reading
  std::string Said;
  for (int Tries = 0; Tries < 100 && Said.empty(); ++Tries) {
    std::this_thread::sleep_for(100ms);
    Said = Slurp(Output);
  }
  EXPECT_EQ(Said, "Runtime error 5 at CopyArchive create.\n");
  Type(Window, "space");
  std::optional<int> Status = windowtest::AwaitExit(Reader, 10);
  Reader = -1;
  ASSERT_TRUE(Status && WIFEXITED(*Status)) << "the reader did not end";
  EXPECT_EQ(WEXITSTATUS(*Status), 5);
}

// A hang-up of the terminal the window was started from, during a reading:
// the reading's files go as leaving the reader has them go.
TEST_F(Xvfb, AHangUpDuringAReadingErasesItsFiles) {
  const std::string Window = StartReader({"--window"});
  ASSERT_FALSE(Window.empty()) << "no window appeared";
  std::this_thread::sleep_for(3500ms);
  Type(Window, "Return");
  std::this_thread::sleep_for(1500ms);
  Type(Window, "e");
  const fs::path Copy = Issue.Path() / "LANTERN3.EXE";
  for (int Tries = 0; Tries < 50 && !fs::exists(Copy); ++Tries) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(Copy)) << "no reading began";
  std::this_thread::sleep_for(1500ms);  // the banner and the reader's fade
  kill(Reader, SIGHUP);
  std::optional<int> Status = windowtest::AwaitExit(Reader, 5);
  Reader = -1;
  ASSERT_TRUE(Status && WIFSIGNALED(*Status)) << "the reader did not end of the hang-up";
  EXPECT_EQ(WTERMSIG(*Status), SIGHUP);
  std::vector<std::string> Left;
  for (const fs::directory_entry& Entry : fs::directory_iterator(Issue.Path())) Left.push_back(Entry.path().filename());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left,
            (std::vector<std::string>{"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007", "lantern", "lantern-window.so"}));
}

}  // namespace
