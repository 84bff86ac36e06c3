// Turns an author's UTF-8 text into the reader's article file: code page 437,
// a short header, the marker line, the line count, the body, CR LF line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace textbuild {

// The widest line the reader's window shows.
constexpr int MaxLineLength = 79;
// The most body lines the reader's line store takes with the blank line after them.
constexpr int MaxBodyLines = 499;

// What a text's header says before its line count, each in code page 437: the
// magazine's line, the entry's title, its author, its marker.
struct TextHeader {
  std::string_view Magazine, Title, Author, Marker;
};

struct BuildResult {
  std::string Output;               // the article file, empty when Errors is not
  int BodyLines = 0;                // the line count written into Output
  std::vector<std::string> Errors;  // "SourceName:line: message", in source order
};

// Builds the article file headed by Header from the UTF-8 Source; SourceName prefixes each error.
BuildResult BuildText(const TextHeader& Header, std::string_view SourceName, std::string_view Source);

}  // namespace textbuild
