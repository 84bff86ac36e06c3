// ansi-to-screen INPUT.ans OUTPUT.bin: writes the 4000-byte screen image of
// one piece of ANSI art, or names the file and the byte it cannot read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "AnsiArt.h"

int main(int Count, char** Arguments) {
  if (Count != 3) {
    std::fprintf(stderr, "usage: ansi-to-screen INPUT.ans OUTPUT.bin\n");
    return 2;
  }
  const char* InputName = Arguments[1];
  const char* OutputName = Arguments[2];
  std::ifstream Input(InputName, std::ios::binary);
  if (!Input) {
    std::fprintf(stderr, "%s: cannot open the art file\n", InputName);
    return 1;
  }
  const std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(Input)), std::istreambuf_iterator<char>());
  const ansi::Conversion Result = ansi::ConvertAnsi(Bytes);
  if (!Result.Ok) {
    std::fprintf(stderr, "%s: byte %zu: %s\n", InputName, Result.ErrorOffset, Result.Error.c_str());
    std::remove(OutputName);
    return 1;
  }
  std::ofstream Output(OutputName, std::ios::binary | std::ios::trunc);
  Output.write(reinterpret_cast<const char*>(Result.Image.data()), static_cast<std::streamsize>(Result.Image.size()));
  Output.close();
  if (!Output) {
    std::fprintf(stderr, "%s: cannot write the screen image\n", OutputName);
    std::remove(OutputName);
    return 1;
  }
  return 0;
}
