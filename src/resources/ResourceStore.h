// The resource store: the screen images carried behind the program image in
// the program's own file, listed by a trailer at the file's end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// Resource numbers of the screens.
enum ScreenResource : std::uint8_t {
  TitleScreen = 3,
  MainMenuArt = 4,
  ArticleListArt = 5,
  EndScreen = 6,
  ReaderFrame = 7,
  MainMenuHelp = 8,
  ArticleListHelp = 9,
  ReaderHelp = 10,
  MemberList = 11,
};

// The directory of the program file's resources, built from its trailer
// (core/ResourceTrailer.h), and the reads from it.
void OpenResourceStore();
std::int16_t ReadTrailer();
// Copies Count bytes of resource Number from Start into Destination, never
// more than Destination holds. 0 after a read, -1 when nothing was read.
std::int16_t ReadResource(std::uint8_t Number, std::span<std::uint8_t> Destination, std::uint16_t Start,
                          std::uint16_t Count);

std::int32_t ResourceSize(std::uint8_t Number);
std::int32_t ResourceOffset(std::uint8_t Number);
std::uint8_t ResourceCount();
bool DirectoryLoaded();
std::string_view ExePath();

// What the rest of the program calls: the check at start-up, and the load that
// every screen goes through.
void CheckExecutable();
void LoadResource(std::uint8_t Number, std::span<std::uint8_t> Destination, std::uint32_t Start, std::uint32_t Count);

}  // namespace resources
