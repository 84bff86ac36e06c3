// What the fuzz targets share: a private scratch directory that lives as long
// as the fuzzing process, and a stop that names the broken rule.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzing {

// A fresh directory from mkdtemp, removed with its content when the process
// ends. The path is never destroyed, so the removal at exit can still name it.
inline const std::string& ScratchDirectory() {
  static const std::string& Path = *[] {
    // TMPDIR when set (the CI script points it into a directory it removes:
    // libFuzzer often ends without the exit handlers running), otherwise in
    // memory when the system offers it, since rewriting a file on a disk's file
    // system flushes it each time and leaves the fuzzer waiting on the disk.
    std::error_code Error;
    const char* Chosen = std::getenv("TMPDIR");
    const std::filesystem::path Base = Chosen != nullptr && *Chosen != '\0' ? std::filesystem::path(Chosen)
                                       : access("/dev/shm", W_OK) == 0   ? std::filesystem::path("/dev/shm")
                                                                          : std::filesystem::temp_directory_path(Error);
    auto* Made = new std::string((Base / "lantern-fuzz-XXXXXX").string());
    if (mkdtemp(Made->data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code Ignored;
      std::filesystem::remove_all(ScratchDirectory(), Ignored);
    });
    return Made;
  }();
  return Path;
}

// Replaces the file at Path with Size bytes of Data.
inline void WriteWholeFile(const std::string& Path, const std::uint8_t* Data, std::size_t Size) {
  int File = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (File < 0) {
    std::perror(Path.c_str());
    std::abort();
  }
  for (std::size_t Done = 0; Done < Size;) {
    ssize_t Put = write(File, Data + Done, Size - Done);
    if (Put <= 0) {
      std::perror(Path.c_str());
      std::abort();
    }
    Done += static_cast<std::size_t>(Put);
  }
  close(File);
}

// A broken invariant: says which, and aborts so that the fuzzer keeps the input.
[[noreturn]] inline void Broken(const char* Rule) {
  std::fprintf(stderr, "invariant broken: %s\n", Rule);
  std::abort();
}

inline void Require(bool Holds, const char* Rule) {
  if (!Holds) Broken(Rule);
}

}  // namespace fuzzing
