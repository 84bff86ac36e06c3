/*
 * Reads the text of an issue.toml with toml++ and checks each top-level key in turn: the teaser
 * and magazine line, the companions, the screens, the editorial and the articles, then the names
 * and markers across all entries, then any key it does not know. Every check adds its faults to
 * one list through a Faults record and carries on, so a single run reports everything it finds;
 * only a syntax error stops it, with one fault. TakeString reads a key, CheckString measures the
 * value in decoded characters against the code page 437 table, and TakeEntry applies both to the
 * EntryFields rules. ToCodePage437 converts a whole string for the tools that draw text.
 */
#include "tools/issue/IssueFile.h"

#include <toml++/toml.h>
#include <cerrno>
#include <cstring>
#include <span>

#include "core/CodePage437.h"
#include "core/Files.h"
#include "core/Text.h"
#include "core/Utf8.h"
#include "tools/ansi/AnsiArt.h"

namespace issuefile {

namespace {

// One load's faults, each led by the file and the line it names.
struct Faults {
  std::string File;
  // Refers to the list being filled, so the Faults must not outlive it.
  std::vector<std::string>& List;
  // For example "issue.toml:12: the teaser is empty".
  void Add(int Line, const std::string& Message) { List.push_back(File + ":" + std::to_string(Line) + ": " + Message); }
};

// The line toml++ recorded where the node starts.
int LineOf(const toml::node& Node) { return static_cast<int>(Node.source().begin.line); }

// The limits of an entry's strings, and why each has the one it has.
struct FieldRule {
  std::string_view Key;
  int Capacity;
  std::string_view Why;
};
// This order must match the Fields array in TakeEntry, which pairs the two by index, and "label"
// must stay last, because the editorial skips it and is allowed only the first four keys.
constexpr FieldRule EntryFields[] = {
    {"file", FileNameCapacity, "an 8.3 name"},
    {"title", StringCapacity, "the reader keeps"},
    {"author", StringCapacity, "the reader keeps"},
    {"marker", StringCapacity, "the reader keeps"},
    {"label", LabelRoom, "a list row, a space either side, holds"},
};

// Letters in lower case, digits and hyphens, one to eight, then ".txt".
bool IsTextName(std::string_view Name) {
  constexpr std::string_view Extension = ".txt";
  if (!Name.ends_with(Extension)) return false;
  const std::string_view Stem = Name.substr(0, Name.size() - Extension.size());
  // One to eight characters plus ".txt" keeps the whole name within FileNameCapacity's twelve:
  // "story01.txt" passes, while "Story.txt" (upper case) and ".txt" (empty stem) do not.
  if (Stem.empty() || Stem.size() > 8) return false;
  for (char Each : Stem)
    if (!((Each >= 'a' && Each <= 'z') || (Each >= '0' && Each <= '9') || Each == '-')) return false;
  return true;
}

// Checks that Value is a string the reader can show in Capacity characters;
// What names it in the faults ("article 3's title").
void CheckString(Faults& Out, int Line, const std::string& What, std::string_view Value, int Capacity,
                 std::string_view Why) {
  // An empty value gives this one fault and skips the length check.
  if (Value.empty()) return Out.Add(Line, What + " is empty");
  std::size_t At = 0;
  int Length = 0;
  // Counts characters, not bytes: "é" takes two bytes in UTF-8 but counts as one towards Capacity.
  while (At < Value.size()) {
    const core::Utf8Character Decoded = core::DecodeUtf8(Value.substr(At));
    const std::string_view Written = Value.substr(At, Decoded.Length);
    const std::optional<std::uint8_t> Byte = core::UnicodeToCp437(Decoded.Code);
    // Code page 437 values below 0x20 are control codes, so a character that maps there counts as
    // having no printable form; only the first bad character is reported.
    if (!Byte || *Byte < 0x20) {
      char Code[16];
      std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(Decoded.Code));
      return Out.Add(
          Line, What + ": character " + Code + " '" + std::string(Written) + "' has no printable code page 437 form");
    }
    At += Decoded.Length;
    ++Length;
  }
  // With Capacity 255 and Why "the reader keeps", a 256-character title reads "article 3's title
  // is 256 characters long; the reader keeps 255 at most".
  if (Length > Capacity)
    Out.Add(Line, What + " is " + std::to_string(Length) + " characters long; " + std::string(Why) + " " +
                      std::to_string(Capacity) + " at most");
}

// Takes Table[Key] as a string into Into; a missing or mistyped value is a fault.
bool TakeString(Faults& Out, const toml::table& Table, int TableLine, std::string_view Key, const std::string& Owner,
                std::string& Into, int* Line = nullptr) {
  const toml::node* Node = Table.get(Key);
  // A missing key has no node of its own, so the fault names the line of the table that lacks it.
  if (!Node) {
    Out.Add(TableLine, Owner + " has no " + std::string(Key));
    return false;
  }
  // Line is set before the type test, so the caller gets the value's line even when it is
  // mistyped.
  if (Line) *Line = LineOf(*Node);
  if (!Node->is_string()) {
    Out.Add(LineOf(*Node), Owner + "'s " + std::string(Key) + " must be a string");
    return false;
  }
  Into = Node->as_string()->get();
  return true;
}

void RejectUnknownKeys(Faults& Out, const toml::table& Table, std::span<const std::string_view> Known,
                       const std::string& Where) {
  // Every key that is not in Known gets its own fault, at the line of its value.
  for (const auto& [Key, Value] : Table) {
    bool Found = false;
    for (std::string_view Each : Known) Found = Found || Key.str() == Each;
    if (!Found) Out.Add(LineOf(Value), Where + " has no field \"" + std::string(Key.str()) + "\"");
  }
}

// One catalogue entry (WithLabel) or the editorial entry.
Entry TakeEntry(Faults& Out, const toml::table& Table, const std::string& Owner, bool WithLabel) {
  // A field that is missing or mistyped stays empty; CheckUnique skips empty names and markers for
  // that reason.
  Entry Result;
  Result.Line = LineOf(Table);
  std::string* Fields[] = {&Result.File, &Result.Title, &Result.Author, &Result.Marker, &Result.Label};
  for (std::size_t Index = 0; Index < std::size(EntryFields); ++Index) {
    const FieldRule& Rule = EntryFields[Index];
    // The editorial has no list row, so it takes no label.
    if (Rule.Key == "label" && !WithLabel) continue;
    int Line = Result.Line;
    // TakeString has already added the fault, so a bad field is left out of the later checks.
    if (!TakeString(Out, Table, Result.Line, Rule.Key, Owner, *Fields[Index], &Line)) continue;
    const std::string What = Owner + "'s " + std::string(Rule.Key);
    // The file name gets the 8.3 test in place of CheckString.
    if (Rule.Key == "file" && !IsTextName(*Fields[Index]))
      Out.Add(Line, What + " \"" + *Fields[Index] +
                        "\" is not an 8.3 name of lower-case letters, digits and hyphens ending in .txt");
    else
      CheckString(Out, Line, What, *Fields[Index], Rule.Capacity, Rule.Why);
  }
  constexpr std::string_view Keys[] = {"file", "title", "author", "marker", "label"};
  // Taking only the first four keys turns a label on the editorial into an unknown-key fault.
  RejectUnknownKeys(Out, Table, std::span(Keys).first(WithLabel ? 5 : 4), Owner);
  return Result;
}

// Index counts from zero: 0 gives "article 1".
std::string Ordinal(std::size_t Index) { return "article " + std::to_string(Index + 1); }

// No two entries share a file name (the archive's names are blind to case) or a marker.
void CheckUnique(Faults& Out, const Issue& Data) {
  // The editorial goes first, so a clash with it always names the article as the later entry.
  std::vector<std::pair<std::string, const Entry*>> Named = {{"the editorial", &Data.Editorial}};
  for (std::size_t Index = 0; Index < Data.Articles.size(); ++Index)
    Named.push_back({Ordinal(Index), &Data.Articles[Index]});
  // Each entry is compared with every one before it, so if three articles share a marker the
  // second gets one fault and the third gets two.
  for (std::size_t Later = 1; Later < Named.size(); ++Later)
    for (std::size_t Earlier = 0; Earlier < Later; ++Earlier) {
      const Entry& A = *Named[Earlier].second;
      const Entry& B = *Named[Later].second;
      // File names are compared without regard to case, but markers must match exactly.
      if (!B.File.empty() && core::SameNameIgnoringCase(A.File, B.File))
        Out.Add(B.Line, Named[Later].first + "'s file " + B.File + " is " + Named[Earlier].first + "'s too");
      if (!B.Marker.empty() && A.Marker == B.Marker)
        Out.Add(B.Line, Named[Later].first + "'s marker " + B.Marker + " is " + Named[Earlier].first + "'s too");
    }
}

void TakeScreens(Faults& Out, const toml::table& Top, Issue& Data) {
  const toml::node* Node = Top.get("screens");
  if (!Node || !Node->is_table()) {
    Out.Add(Node ? LineOf(*Node) : 1, "no [screens] table");
    return;
  }
  const toml::table& Screens = *Node->as_table();
  // Role indexes ScreenRoles, Screens and ScreenLines alike, so all three keep resource order.
  for (int Role = 0; Role < ScreenCount; ++Role)
    TakeString(Out, Screens, LineOf(Screens), ScreenRoles[Role], "[screens]", Data.Screens[Role],
               &Data.ScreenLines[Role]);
  RejectUnknownKeys(Out, Screens, ScreenRoles, "[screens]");
}

void TakeCompanions(Faults& Out, const toml::table& Top, Issue& Data) {
  const toml::node* Node = Top.get("companions");
  // as_array gives null for any value that is not an array, so a string or a table lands in the
  // same fault.
  const toml::array* List = Node ? Node->as_array() : nullptr;
  if (!List) {
    Out.Add(Node ? LineOf(*Node) : 1, "companions must be a list of the files that lie beside the reader");
    return;
  }
  Data.CompanionsLine = LineOf(*Node);
  for (const toml::node& Each : *List) {
    if (!Each.is_string()) {
      Out.Add(LineOf(Each), "companions must be a list of file names");
      continue;
    }
    Data.Companions.push_back(Each.as_string()->get());
  }
  // Only the last part of each path is compared, case and all: "companion/ZEPHYRUS.006" supplies
  // ZEPHYRUS.006. Extra companions are allowed.
  for (std::string_view Needed : CompanionNames) {
    bool Found = false;
    for (const std::string& Each : Data.Companions) Found = Found || std::filesystem::path(Each).filename() == Needed;
    if (!Found)
      Out.Add(Data.CompanionsLine, "companions lack " + std::string(Needed) + ", which the reader needs beside it");
  }
}

}  // namespace

// Unlike CheckString, this also rejects incomplete UTF-8 and lets through characters that map
// below 0x20; the first failure gives nothing for the whole string.
std::optional<std::string> ToCodePage437(std::string_view Utf8) {
  std::string Result;
  while (!Utf8.empty()) {
    const core::Utf8Character Decoded = core::DecodeUtf8(Utf8);
    const std::optional<std::uint8_t> Byte = core::UnicodeToCp437(Decoded.Code);
    if (Decoded.Result != core::Utf8Result::Complete || !Byte) return std::nullopt;
    Result.push_back(static_cast<char>(*Byte));
    Utf8.remove_prefix(Decoded.Length);
  }
  return Result;
}

Loaded ParseIssue(std::string_view Toml, std::string_view FileName) {
  Loaded Result;
  // Faults added through Out go straight into Result.Faults.
  Faults Out{std::string(FileName), Result.Faults};
  toml::table Top;
  try {
    Top = toml::parse(Toml, FileName);
  } catch (const toml::parse_error& Error) {
    Result.Faults.push_back(std::string(FileName) + ":" + std::to_string(Error.source().begin.line) + ":" +
                            std::to_string(Error.source().begin.column) + ": " + std::string(Error.description()));
    // After a syntax error nothing else is checked, and Data keeps its defaults.
    return Result;
  }
  Issue& Data = Result.Data;
  if (TakeString(Out, Top, 1, "teaser", "the issue", Data.Teaser, &Data.TeaserLine))
    CheckString(Out, Data.TeaserLine, "the teaser", Data.Teaser, TeaserRoom, "the intro's row holds");
  if (TakeString(Out, Top, 1, "magazine", "the issue", Data.Magazine, &Data.MagazineLine))
    CheckString(Out, Data.MagazineLine, "the magazine line", Data.Magazine, 79, "a text's line holds");
  TakeCompanions(Out, Top, Data);
  TakeScreens(Out, Top, Data);

  if (const toml::node* Node = Top.get("editorial"); Node && Node->is_table())
    Data.Editorial = TakeEntry(Out, *Node->as_table(), "the editorial", false);
  else
    Out.Add(Node ? LineOf(*Node) : 1, "no [editorial] table");

  const toml::node* Articles = Top.get("articles");
  // An array of tables guarantees that as_table below is never null.
  if (Articles && Articles->is_array_of_tables()) {
    for (const toml::node& Each : *Articles->as_array())
      Data.Articles.push_back(TakeEntry(Out, *Each.as_table(), Ordinal(Data.Articles.size()), true));
    // Entries with faults still count. A wrong count is reported at the last article's line, or at
    // the array's line when it is empty.
    if (Data.Articles.size() != ArticleCount)
      Out.Add(
          Data.Articles.empty() ? LineOf(*Articles) : Data.Articles.back().Line,
          std::to_string(Data.Articles.size()) + " articles; the list takes exactly " + std::to_string(ArticleCount));
  } else {
    Out.Add(Articles ? LineOf(*Articles) : 1, "no [[articles]]; the list takes exactly 15");
  }
  // The uniqueness check runs even when earlier checks failed; empty fields take no part in it.
  CheckUnique(Out, Data);
  constexpr std::string_view Keys[] = {"teaser", "magazine", "companions", "screens", "editorial", "articles"};
  // Unknown top-level keys are checked last, so their faults come after all the others.
  RejectUnknownKeys(Out, Top, Keys, "the issue");
  return Result;
}

}  // namespace issuefile
