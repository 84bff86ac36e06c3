// Whole transfers on files. The first two work on an open file into and out of
// fixed buffers, for the program; the rest hold a whole file in memory, for
// the tools and the tests.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Reads until Count bytes are in or the file ends, going on after interrupted
// and short reads. The number of bytes read, or -1 with errno set when a read failed.
ssize_t ReadFully(int File, void* Into, std::size_t Count);

// Writes all Count bytes, going on after interrupted and short writes. False
// when it could not, with errno set (ENOSPC when the file took no more bytes).
bool WriteFully(int File, const void* Bytes, std::size_t Count);

// The content of the file at Path; nothing, with errno set, when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& Path);

// Makes Content the whole of the file at Path, creating it with Mode (the
// umask applies) when it is new. False, with errno set, when it cannot.
bool WriteWholeFile(const std::filesystem::path& Path, std::string_view Content, mode_t Mode = 0666);

// The name a file is written under until it is whole: Path with ".part" added.
std::filesystem::path PartialName(const std::filesystem::path& Path);

// Renames PartialName(Path) over Path. When that fails the partial file is
// removed and Path stays as it was; false, with errno set.
bool PutInPlace(const std::filesystem::path& Path);

// Writes Content under PartialName(Path) and puts it in place, so that no one
// ever finds half a file at Path and a failure leaves what was there.
bool ReplaceFile(const std::filesystem::path& Path, std::string_view Content, mode_t Mode = 0666);

}  // namespace core
