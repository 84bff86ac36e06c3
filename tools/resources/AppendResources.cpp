// lantern-append-resources OUTPUT PROGRAM [CHUNK...]
//
// Writes OUTPUT: the program image PROGRAM unchanged, then each CHUNK in the
// order given, then the trailer the reader looks for at the end of its own
// file: the sizes of all chunks (the program image first) as signed 32-bit
// little-endian counts, the number of chunks in one byte, and the signature.
// OUTPUT gets the program's permissions. Nothing may touch OUTPUT afterwards:
// stripping it would cut the chunks off.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/ResourceStore.h"

namespace {

constexpr std::size_t MostChunks = 254;

bool ReadWholeFile(const std::string& Path, std::vector<char>& Bytes) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

void PutSize(std::vector<char>& Trailer, std::size_t Size) {
  const auto Value = static_cast<std::uint32_t>(Size);
  for (int Shift = 0; Shift < 32; Shift += 8) Trailer.push_back(static_cast<char>((Value >> Shift) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: lantern-append-resources OUTPUT PROGRAM [CHUNK...]\n";
    return 2;
  }
  const std::string Output = argv[1];
  std::vector<std::string> Chunks(argv + 2, argv + argc);
  if (Chunks.size() > MostChunks) {
    std::cerr << "lantern-append-resources: " << Chunks.size() << " chunks, but a trailer lists " << MostChunks
              << " at most\n";
    return 1;
  }

  std::vector<char> Image;
  std::vector<char> Trailer;
  for (const std::string& Chunk : Chunks) {
    std::vector<char> Bytes;
    if (!ReadWholeFile(Chunk, Bytes)) {
      std::cerr << "lantern-append-resources: cannot read " << Chunk << "\n";
      return 1;
    }
    if (Bytes.size() > INT32_MAX) {
      std::cerr << "lantern-append-resources: " << Chunk << " is larger than a trailer can record\n";
      return 1;
    }
    PutSize(Trailer, Bytes.size());
    Image.insert(Image.end(), Bytes.begin(), Bytes.end());
  }
  Trailer.push_back(static_cast<char>(Chunks.size()));
  Trailer.insert(Trailer.end(), resources::TrailerSignature.begin(), resources::TrailerSignature.end());

  // Written under a temporary name and renamed, so a failed run never leaves a
  // program file without its trailer behind.
  const std::string Temporary = Output + ".partial";
  {
    std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
    Out.write(Image.data(), static_cast<std::streamsize>(Image.size()));
    Out.write(Trailer.data(), static_cast<std::streamsize>(Trailer.size()));
    Out.close();
    if (!Out) {
      std::cerr << "lantern-append-resources: cannot write " << Temporary << "\n";
      std::remove(Temporary.c_str());
      return 1;
    }
  }
  struct stat Program {};
  mode_t Mode = stat(Chunks.front().c_str(), &Program) == 0 ? (Program.st_mode & 07777) : 0755;
  if (chmod(Temporary.c_str(), Mode) != 0 || std::rename(Temporary.c_str(), Output.c_str()) != 0) {
    std::cerr << "lantern-append-resources: cannot put " << Output << " in place\n";
    std::remove(Temporary.c_str());
    return 1;
  }
  return 0;
}
