// The issue as its editor writes it: issue.toml (the teaser, the editorial
// entry, the fifteen articles, the screens by role, the companion files) with
// the texts, screens and companions it names, all beside it in one folder.
// Only the tools read it; the reader carries the tables the build makes of it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScreenImage.h"

namespace issuefile {

constexpr std::string_view DataFileName = "issue.toml";
constexpr std::string_view TextsFolder = "texts";
constexpr int ArticleCount = 15;

// The screens in resource order, by the key that names each in [screens].
constexpr int ScreenCount = 9;
constexpr std::array<std::string_view, ScreenCount> ScreenRoles = {
    "title", "menu", "list", "end", "frame", "menuhelp", "listhelp", "readhelp", "members"};

// The data files the reader looks for beside it at start-up, besides its archive.
constexpr std::array<std::string_view, 2> CompanionNames = {"ZEPHYRUS.006", "ZEPHYRUS.007"};

// Field capacities: the file name's, the list row's, and that of the other strings.
constexpr int FileNameCapacity = 12, ListRowCapacity = 29, StringCapacity = 255;
// The teaser is written from column 10 and must not wrap.
constexpr int TeaserRoom = 71;
// A list label is a space, the label, then at least one space in its row.
constexpr int LabelRoom = ListRowCapacity - 2;

// One entry as written, UTF-8; Line is where its table starts in issue.toml.
struct Entry {
  std::string File, Title, Author, Marker, Label;
  int Line = 0;
};

struct Issue {
  std::string Teaser, Magazine;
  Entry Editorial;
  std::vector<Entry> Articles;
  std::array<std::string, ScreenCount> Screens;  // paths relative to the issue's folder
  std::vector<std::string> Companions;           // the same
  // Where each value was written, for the faults that name it.
  int TeaserLine = 0, MagazineLine = 0, CompanionsLine = 0;
  std::array<int, ScreenCount> ScreenLines{};
};

// A text in the reader's form, under the name the archive gives it.
struct BuiltText {
  std::string Name, Bytes;
};

struct Loaded {
  Issue Data;
  std::vector<std::string> Faults;  // "file:line: message", every one found, in the file's order
  // What CheckIssue makes of the files when they are sound: the texts, the
  // editorial's first, and the screens in resource order.
  std::vector<BuiltText> Texts;
  std::array<core::ScreenImage, ScreenCount> Screens{};
};

// Reads the text of an issue.toml: its syntax (toml++'s line and column), the
// keys and their types, and the rules on the values themselves (capacities,
// code page 437, 8.3 names, no two alike, fifteen articles). FileName names
// the file in the faults.
Loaded ParseIssue(std::string_view Toml, std::string_view FileName);

// Reads Folder/issue.toml and checks everything it names: the texts as the
// reader takes them, the screens (80x25 by SAUCE, convertible), the companions.
Loaded CheckIssue(const std::filesystem::path& Folder);

// A UTF-8 string in code page 437, or nothing when a character has no form there.
std::optional<std::string> ToCodePage437(std::string_view Utf8);

}  // namespace issuefile
