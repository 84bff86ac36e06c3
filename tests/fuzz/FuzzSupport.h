// What the fuzz targets share: a private scratch directory that lives as long
// as the fuzzing process, and a stop that names the broken rule. The tests'
// temporary directory lives for one test; a fuzzer's must outlive every input
// and sit in memory where it can, so it is its own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Files.h"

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
                                       : access("/dev/shm", W_OK) == 0      ? std::filesystem::path("/dev/shm")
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
  if (!core::WriteWholeFile(Path, {reinterpret_cast<const char*>(Data), Size}, 0600)) {
    std::perror(Path.c_str());
    std::abort();
  }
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
