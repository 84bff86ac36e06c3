/*
 * Helpers shared by the reading tests. They build article texts in the reader's format, run the
 * real packing tool in a child process, push scripted keys into the headless console, and capture
 * the reader's screen at key reads.
 */
#include "tests/articles/Reading.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "articles/Articles.h"
#include "display/Display.h"
#include "display/headless/Headless.h"

namespace reading {

void PackArchive(const std::vector<std::pair<std::string, std::string>>& Texts) {
  // A source directory left by an earlier pack in the same test is reused.
  mkdir("source", 0755);
  // The tool gets the archive name, the extractor, then each source path in the order given.
  std::vector<std::string> Arguments = {LANTERN_PACK, "LANTERN3.DAT", LANTERN_EXTRACTOR};
  for (const auto& [Name, Content] : Texts) {
    scratch::WriteFile("source/" + Name, Content);
    Arguments.push_back("source/" + Name);
  }
  std::vector<char*> Pointers;
  // execv needs mutable, null-terminated char pointers. These point into Arguments, which stays
  // alive until the exec.
  for (std::string& Each : Arguments) Pointers.push_back(Each.data());
  Pointers.push_back(nullptr);
  pid_t Child = fork();
  if (Child == 0) {
    execv(Pointers[0], Pointers.data());
    // A failed execv exits with 127, which the parent turns into the exception below.
    _exit(127);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) throw std::runtime_error("packing the test archive failed");
}

std::string CrLf(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  return Text;
}

std::string Body(int From, int To) {
  std::string Text;
  for (int Number = From; Number <= To; ++Number) Text += "line " + std::to_string(Number) + "\r\n";
  return Text;
}

std::string Article(const std::string& Marker, const std::string& Count, const std::string& BodyText) {
  // A header line and a blank line come before the marker, then the count word, then the body.
  return CrLf({"header line", "", Marker, Count}) + BodyText;
}

void Push(const Keys& Script) {
  for (const platform::Key& Each : Script) headless::PushKey(Each.Char, Each.Scan);
}

Keys Repeated(platform::Key Key, int Times) { return Keys(static_cast<std::size_t>(Times), Key); }

Keys operator+(Keys First, const Keys& Then) {
  First.insert(First.end(), Then.begin(), Then.end());
  return First;
}

std::string Trimmed(std::string Text) {
  while (!Text.empty() && Text.back() == ' ') Text.pop_back();
  return Text;
}

View ReaderView() {
  // The counter is read from column 69 of row 25, and the window from rows 7 to 21.
  View Now{articles::TopLine(), {}, Trimmed(headless::RowText(25, 69)), display::ScreenMemory()};
  for (int Row = 7; Row <= 21; ++Row) Now.Window.push_back(Trimmed(headless::RowText(Row)));
  return Now;
}

std::vector<View>& RecordViews() {
  static std::vector<View> Views;
  Views.clear();
  Views.reserve(64);
  headless::OnKeyRead([] {
    // Views are never pushed past the 64 reserved, so at most 64 are kept for one recording.
    if (Views.size() < Views.capacity()) Views.push_back(ReaderView());
  });
  return Views;
}

bool ScreenShows(const std::string& Text) {
  for (int Row = 1; Row <= display::ScreenRows; ++Row) {
    if (headless::RowText(Row).find(Text) != std::string::npos) return true;
  }
  return false;
}

void StartConsole() {
  headless::StartConsole();
  display::CapturePalette();
}

}  // namespace reading
