// lantern-placeholder-screens OUTDIR
//
// Writes the nine stand-in screen images, 4000 bytes each, as OUTDIR/screen03.bin
// to OUTDIR/screen11.bin in resource order. Each keeps its screen's role and
// leaves blank what the program draws over it: the menu labels (columns 62-75,
// rows 4-7), the list rows (columns 52-80, rows 15-20), the reader's title and
// author (columns 41-80, rows 3-4) and the reader's text area (rows 7-25).
#include <cstdio>
#include <iostream>
#include <string>

#include "core/Files.h"
#include "tools/placeholders/Placeholders.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lantern-placeholder-screens OUTDIR\n";
    return 2;
  }
  const std::array<core::ScreenImage, 9> Screens = placeholders::Screens();
  for (std::size_t i = 0; i < Screens.size(); ++i) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "screen%02zu.bin", i + 3);
    const std::string Path = std::string(argv[1]) + "/" + Name;
    if (!core::WriteWholeFile(Path, {reinterpret_cast<const char*>(Screens[i].data()), Screens[i].size()})) {
      std::cerr << "lantern-placeholder-screens: cannot write " << Path << "\n";
      return 1;
    }
  }
  return 0;
}
