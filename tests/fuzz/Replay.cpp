// Runs a fuzz target over the files of its corpus: every input a fuzzer ever
// found troublesome stays a regression test in every build.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

int main(int Count, char** Arguments) {
  int Inputs = 0;
  for (int i = 1; i < Count; ++i) {
    std::vector<std::string> Files;
    if (DIR* Folder = opendir(Arguments[i])) {
      while (dirent* Entry = readdir(Folder)) {
        if (Entry->d_name[0] != '.') Files.push_back(std::string(Arguments[i]) + "/" + Entry->d_name);
      }
      closedir(Folder);
      // In a fixed order, so that a failing replay fails the same way every time.
      std::sort(Files.begin(), Files.end());
    } else {
      Files.emplace_back(Arguments[i]);
    }
    for (const std::string& File : Files) {
      // Named before it runs: a crash's report then says which input did it.
      std::fprintf(stderr, "replaying %s\n", File.c_str());
      const std::optional<std::string> Bytes = core::ReadWholeFile(File);
      if (!Bytes) {
        std::perror(File.c_str());
        return 1;
      }
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(Bytes->data()), Bytes->size());
      ++Inputs;
    }
  }
  std::printf("%d inputs replayed\n", Inputs);
  return Inputs > 0 ? 0 : 1;
}
