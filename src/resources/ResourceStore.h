// The resource store: the screen images carried behind the program image in
// the program's own file, listed by a trailer at the file's end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace resources {

// The last ten bytes of a program file that carries resources.
constexpr std::array<std::uint8_t, 10> TrailerSignature = {'1', '.', '0', '_', 'K', 'E', 'G', '!', '_', 0};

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

// Store proper.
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

// Front module.
void CheckExecutable();
void LoadResource(std::uint8_t Number, std::span<std::uint8_t> Destination, std::uint32_t Start,
                  std::uint32_t Count);

}  // namespace resources
