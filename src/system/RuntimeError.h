// The run-time error report: what the program does when a file operation fails
// unexpectedly. Nothing is restored or deleted on this path.
#pragma once

#include <string_view>

namespace sys {

// Error numbers the program reports, in the numbering its users know.
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int NotEnoughMemory = 8;
constexpr int NotSameDevice = 17;
constexpr int DiskReadError = 100;
constexpr int DiskWriteError = 101;
constexpr int InvalidNumericFormat = 106;

// Translates errno after a failed file operation; Writing picks the write
// error for an I/O fault.
int ErrorNumber(int Errno, bool Writing = false);

// A line that explains the next report (what the extractor said before the
// text it was to leave was found missing); empty forgets it. Kept up to 79
// characters, control characters shown as spaces.
void SetReportNote(std::string_view Note);

// Writes "Runtime error N at PLACE." on its own line at the cursor, after the
// note if one is kept, and ends the program with exit code N.
[[noreturn]] void RuntimeError(int Number, std::string_view Place);

// The same, for the errno of the call that just failed.
[[noreturn]] void FileError(std::string_view Place, bool Writing = false);

}  // namespace sys
