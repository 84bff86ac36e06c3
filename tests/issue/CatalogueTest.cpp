// The issue's tables against the bounds the program's fields and screens set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "issue/Content.h"

namespace {

// The character is cast to unsigned char because the <cctype> functions are undefined for negative
// values other than EOF.
bool IsLowerOrDigit(char Character) {
  return std::islower(static_cast<unsigned char>(Character)) || std::isdigit(static_cast<unsigned char>(Character));
}

std::string Lower(std::string_view Text) {
  std::string Result(Text);
  for (char& Character : Result) Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
  return Result;
}

// A lower-case 8.3 name of letters, digits and hyphens with the extension ".txt".
::testing::AssertionResult IsTextFileName(std::string_view Name) {
  // Only the first dot counts. A second dot makes substr(Dot) differ from ".txt", so the name
  // fails. For example "news.txt" gives Dot 4 and passes, while "a.b.txt" fails.
  const std::size_t Dot = Name.find('.');
  if (Dot == std::string_view::npos || Dot == 0 || Dot > 8 || Name.substr(Dot) != ".txt")
    return ::testing::AssertionFailure() << Name << " is not an 8.3 .txt name";
  // Upper-case letters fail here, because IsLowerOrDigit admits only lower-case letters and
  // digits.
  for (char Character : Name.substr(0, Dot))
    if (!IsLowerOrDigit(Character) && Character != '-')
      return ::testing::AssertionFailure() << Name << " has '" << Character << "'";
  return ::testing::AssertionSuccess();
}

// A short prefix of the author's handle, three full stops, a key word: lower-case letters and digits.
::testing::AssertionResult IsMarker(std::string_view Marker, std::string_view Author) {
  // For example "han...test" has 10 characters, Dots 3, prefix "han" and keyword "test". A marker
  // with an empty prefix or an empty keyword fails.
  const std::size_t Dots = Marker.find("...");
  if (Marker.size() < 8 || Marker.size() > 17 || Dots == std::string_view::npos || Dots == 0 ||
      Dots + 3 == Marker.size())
    return ::testing::AssertionFailure() << Marker << " is not prefix...keyword of 8 to 17 characters";
  const std::string_view Prefix = Marker.substr(0, Dots), Keyword = Marker.substr(Dots + 3);
  // A second "..." lands in the keyword, where '.' fails this check.
  if (!std::all_of(Prefix.begin(), Prefix.end(), IsLowerOrDigit) ||
      !std::all_of(Keyword.begin(), Keyword.end(), IsLowerOrDigit))
    return ::testing::AssertionFailure() << Marker << " has more than letters, digits and one \"...\"";
  // The handle is lowered and its spaces dropped. find then accepts the prefix anywhere in the
  // handle, not only at its start.
  std::string Handle = Lower(Author);
  std::erase(Handle, ' ');
  if (Handle.find(Prefix) == std::string::npos)
    return ::testing::AssertionFailure() << Marker << " does not start with a part of " << Author << "'s handle";
  return ::testing::AssertionSuccess();
}

TEST(Catalogue, FileNamesAreDistinctLowerCaseTextNames) {
  // The set starts with the editorial's name, so an article cannot reuse it either.
  std::set<std::string_view> Names = {issue::EditorialEntry.FileName};
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue) {
    // The size limits come from the 8.3 form, with a stem of 3 to 8 characters plus ".txt".
    EXPECT_GE(Entry.FileName.size(), 7u) << Entry.FileName;
    EXPECT_LE(Entry.FileName.size(), 12u) << Entry.FileName;
    EXPECT_TRUE(IsTextFileName(Entry.FileName));
    EXPECT_TRUE(Names.insert(Entry.FileName).second) << Entry.FileName << " is used twice";
  }
}

TEST(Catalogue, MarkersHaveTheirFormAndDifferFromEachOtherAndTheEditorials) {
  std::set<std::string_view> Markers = {issue::EditorialEntry.Marker};
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue) {
    EXPECT_TRUE(IsMarker(Entry.Marker, Entry.Author));
    EXPECT_TRUE(Markers.insert(Entry.Marker).second) << Entry.Marker << " is used twice";
  }
}

TEST(Catalogue, TitlesAndAuthorsFitTheReaderHeader) {
  std::map<std::string_view, int> EntriesByAuthor;
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue) {
    EXPECT_GE(Entry.Title.size(), 8u) << Entry.Title;
    EXPECT_LE(Entry.Title.size(), 37u) << Entry.Title;
    EXPECT_GE(Entry.Author.size(), 4u) << Entry.Author;
    EXPECT_LE(Entry.Author.size(), 32u) << Entry.Author;
    // Both header lines start at column 41 of an 80-column screen.
    EXPECT_LE(3 + Entry.Author.size(), 40u) << Entry.Author;
    ++EntriesByAuthor[Entry.Author];
  }
  // At least one author must have more than one entry.
  EXPECT_TRUE(std::any_of(EntriesByAuthor.begin(), EntriesByAuthor.end(), [](const auto& Each) {
    return Each.second > 1;
  })) << "no two entries share an author";
}

TEST(Catalogue, ListLabelsAreTwentyNineColumnFormsOfTheirTitles) {
  for (const issue::CatalogueEntry& Entry : issue::ArticleCatalogue) {
    const std::string_view Label = Entry.ListLabel;
    // ASSERT ends the test at the first label of the wrong length, because the checks below index
    // into the label by position.
    ASSERT_EQ(Label.size(), 29u) << '"' << Label << '"';
    // End is the index of the last character that is not a space. A range of 8 to 27 means the
    // text ends before index 28, so the last column is always a space.
    const std::size_t End = Label.find_last_not_of(' ');
    EXPECT_EQ(Label[0], ' ') << Label;
    EXPECT_NE(Label[1], ' ') << Label;
    EXPECT_GE(End, 8u) << Label;  // 8 to 27 characters from column 2, spaces after
    EXPECT_LE(End, 27u) << Label;
    // Each word of the label is a word of the title, whatever its case and punctuation.
    auto Words = [](std::string_view Text) {
      std::set<std::string> Result;
      std::string Word;
      for (char Character : Lower(Text) + " ") {
        if (Character == ' ') {
          // Trailing punctuation other than '#' is cut, so "scene:" becomes "scene" and "#3,"
          // becomes "#3". A lone "#" stays a word.
          while (!Word.empty() && std::ispunct(static_cast<unsigned char>(Word.back())) && Word.back() != '#')
            Word.pop_back();
          if (!Word.empty()) Result.insert(Word);
          Word.clear();
        } else {
          Word += Character;
        }
      }
      return Result;
    };
    const std::set<std::string> TitleWords = Words(Entry.Title);
    for (const std::string& Word : Words(Label))
      EXPECT_TRUE(TitleWords.count(Word)) << Word << " of " << Label << " is not in " << Entry.Title;
  }
}

// Indexes 3 and 14 are the fourth and fifteenth entries.
TEST(Catalogue, EntriesFourAndFifteenIntroduceTheCompanionIssues) {
  EXPECT_TRUE(issue::ArticleCatalogue[3].Title.starts_with("Zephyrus #6")) << issue::ArticleCatalogue[3].Title;
  EXPECT_TRUE(issue::ArticleCatalogue[14].Title.starts_with("Zephyrus #7")) << issue::ArticleCatalogue[14].Title;
}

TEST(Catalogue, EditorialEntryAndTeaser) {
  const issue::CatalogueEntry& Editorial = issue::EditorialEntry;
  EXPECT_EQ(Editorial.FileName.size(), 11u);
  EXPECT_TRUE(IsTextFileName(Editorial.FileName));
  EXPECT_EQ(Editorial.Title.size(), 20u);
  for (std::string_view Word : {"lantern", "#3", "editorial"})
    EXPECT_NE(Lower(Editorial.Title).find(Word), std::string::npos) << Editorial.Title << " lacks " << Word;
  EXPECT_EQ(Editorial.Author.size(), 4u);
  EXPECT_EQ(Editorial.Marker.size(), 14u);
  EXPECT_TRUE(IsMarker(Editorial.Marker, Editorial.Author));

  // The teaser must be exactly 60 characters, all printable ASCII from 32 to 126.
  EXPECT_EQ(issue::TeaserLine.size(), 60u);
  EXPECT_TRUE(std::all_of(issue::TeaserLine.begin(), issue::TeaserLine.end(), [](char Character) {
    return Character >= 32 && Character < 127;
  })) << "the teaser is written to the screen as it stands";
}

}  // namespace
