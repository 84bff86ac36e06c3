// lantern-ansi-to-screen INPUT.ans OUTPUT.bin: writes the 4000-byte screen image of
// one piece of ANSI art, or names the file and the byte it cannot read.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "AnsiArt.h"
#include "core/Files.h"

int main(int Count, char** Arguments) {
  if (Count != 3) {
    std::fprintf(stderr, "usage: lantern-ansi-to-screen INPUT.ans OUTPUT.bin\n");
    return 2;
  }
  const char* InputName = Arguments[1];
  const char* OutputName = Arguments[2];
  const std::optional<std::string> Art = core::ReadWholeFile(InputName);
  if (!Art) {
    std::fprintf(stderr, "%s: cannot open the art file\n", InputName);
    return 1;
  }
  const ansi::Conversion Result =
      ansi::ConvertAnsi(std::span(reinterpret_cast<const std::uint8_t*>(Art->data()), Art->size()));
  if (!Result.Ok) {
    std::fprintf(stderr, "%s: byte %zu: %s\n", InputName, Result.ErrorOffset, Result.Error.c_str());
    std::remove(OutputName);
    return 1;
  }
  const std::string_view Image(reinterpret_cast<const char*>(Result.Image.data()), Result.Image.size());
  if (!core::ReplaceFile(OutputName, Image)) {
    std::fprintf(stderr, "%s: cannot write the screen image\n", OutputName);
    std::remove(OutputName);
    return 1;
  }
  return 0;
}
