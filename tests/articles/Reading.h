// What the reading tests share: an issue directory made in a temporary
// directory with an archive packed by the real packing tool, the article texts
// in their file format, and views of the reader's screen taken at key reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/Display.h"
#include "display/KeyCodes.h"
#include "display/Platform.h"
#include "issue/Content.h"
#include "tests/articles/Scratch.h"

namespace reading {

// Packs the texts (name, content) behind the real extractor as "LANTERN3.DAT"
// in the current directory.
void PackArchive(const std::vector<std::pair<std::string, std::string>>& Texts);

// Lines joined with CR LF, each ended by one.
std::string CrLf(const std::vector<std::string>& Lines);
// "line From" to "line To", each ended by CR LF.
std::string Body(int From, int To);
// A text of the given marker, line count word and body.
std::string Article(const std::string& Marker, const std::string& Count, const std::string& BodyText);

// Keys as the keyboard delivers them.
using Keys = std::vector<platform::Key>;
constexpr platform::Key Typed(char Character) { return {static_cast<std::uint8_t>(Character), 0}; }
constexpr platform::Key UpKey{0, keys::KeyUp}, DownKey{0, keys::KeyDown}, HomeKey{0, keys::KeyHome},
    EndKey{0, keys::KeyEnd}, PgUpKey{0, keys::KeyPgUp}, PgDnKey{0, keys::KeyPgDn}, F1Key{0, keys::KeyF1},
    EnterKey{keys::KeyEnter, keys::ScanEnter}, EscapeKey{keys::KeyEscape, keys::ScanEscape};
void Push(const Keys& Script);
Keys Repeated(platform::Key Key, int Times);
Keys operator+(Keys First, const Keys& Then);

// The reader's screen as one key read finds it.
struct View {
  std::int16_t Top;
  std::vector<std::string> Window;  // screen rows 7 to 21, trailing spaces cut
  std::string Counter;              // from column 69 of row 25, trailing spaces cut
  display::ScreenImage Screen;
};
View ReaderView();

// Records a view at every key read until cleared.
std::vector<View>& RecordViews();

std::string Trimmed(std::string Text);
// True when some row of the screen holds Text.
bool ScreenShows(const std::string& Text);

// Starts the console as the program has it when a screen opens.
void StartConsole();

}  // namespace reading
