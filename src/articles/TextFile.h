// The article's text file, read the way the magazine's texts were written: a
// carriage return ends a line and a line feed right after it is skipped, a
// lone line feed is an ordinary character, and 1Ah ends the file. One file is
// open at a time, read through one fixed buffer; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace articles {

// Opens Name for reading; a failure ends the program with the run-time error
// report. A file still open from an earlier reading is closed first.
void OpenArticleFile(const char* Name);

// Reads one line into Into, keeping its first Into.size() characters and
// skipping the rest of the line; returns how many were kept. At the end of the
// file it gives an empty line.
std::size_t ReadArticleLine(std::span<char> Into);

// Reads a whole number: blanks, control characters and line ends before it are
// skipped, the word ends at a space or control character, and the rest of its
// line is skipped. 0 at the end of the file; a word that is not a 16-bit
// decimal number ends the program with error 106.
std::int16_t ReadArticleNumber();

// True once nothing more can be read.
bool ArticleFileEnded();

// Closes the file; a failure ends the program with the run-time error report.
void CloseArticleFile();

}  // namespace articles
