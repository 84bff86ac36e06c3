// lantern-append-resources OUTPUT PROGRAM [CHUNK...]
//
// Writes OUTPUT: the program image PROGRAM unchanged, then each CHUNK in the
// order given, then the trailer the reader looks for at the end of its own
// file (core/ResourceTrailer.h), which lists PROGRAM and the chunks. OUTPUT
// gets the program's permissions. Nothing may touch OUTPUT afterwards:
// stripping it would cut the chunks off.
#include <sys/stat.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/ResourceTrailer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: lantern-append-resources OUTPUT PROGRAM [CHUNK...]\n";
    return 2;
  }
  const std::string Output = argv[1];
  std::vector<std::string> Chunks(argv + 2, argv + argc);
  if (Chunks.size() > core::MostTrailerChunks) {
    std::cerr << "lantern-append-resources: " << Chunks.size() << " chunks, but a trailer lists "
              << core::MostTrailerChunks << " at most\n";
    return 1;
  }

  std::string Image;
  std::string Trailer;
  for (const std::string& Chunk : Chunks) {
    const std::optional<std::string> Bytes = core::ReadWholeFile(Chunk);
    if (!Bytes) {
      std::cerr << "lantern-append-resources: cannot read " << Chunk << "\n";
      return 1;
    }
    if (Bytes->size() > INT32_MAX) {
      std::cerr << "lantern-append-resources: " << Chunk << " is larger than a trailer can record\n";
      return 1;
    }
    for (std::uint8_t Byte : core::ChunkSizeBytes(static_cast<std::uint32_t>(Bytes->size())))
      Trailer.push_back(static_cast<char>(Byte));
    Image += *Bytes;
  }
  Trailer.push_back(static_cast<char>(Chunks.size()));
  Trailer.append(core::TrailerSignature.begin(), core::TrailerSignature.end());
  Image += Trailer;

  // Put in place whole, so that a failed run never leaves a program file without its trailer.
  struct stat Program {};
  const mode_t Mode = stat(Chunks.front().c_str(), &Program) == 0 ? (Program.st_mode & 07777) : 0755;
  if (!core::ReplaceFile(Output, Image, Mode)) {
    std::cerr << "lantern-append-resources: cannot write " << Output << "\n";
    return 1;
  }
  return 0;
}
