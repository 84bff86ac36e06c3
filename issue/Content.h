// The issue's own content that the program carries as tables: the catalogue of
// articles, the editorial entry and the teaser line. The tools that build the
// issue read the same tables.
#pragma once

#include <array>
#include <string_view>

namespace issue {

struct CatalogueEntry {
  std::string_view FileName;
  std::string_view Title;
  std::string_view Author;
  std::string_view Marker;
  std::string_view ListLabel;  // 29 characters: a space, the title's form, spaces
};

// Placeholders of the right sizes until the issue's own content is written.
inline constexpr std::string_view TeaserLine = "Lantern #3 is loading -- fifteen articles and an editorial..";

inline constexpr CatalogueEntry EditorialEntry = {
    "editor3.txt", "Lantern #3 editorial", "nyx.", "nyx...editor3", ""};

inline constexpr std::array<CatalogueEntry, 15> ArticleCatalogue = {{
    {"article1.txt", "Placeholder article 1", "author", "aa...one", " Placeholder article 1       "},
    {"article2.txt", "Placeholder article 2", "author", "aa...two", " Placeholder article 2       "},
    {"article3.txt", "Placeholder article 3", "author", "aa...three", " Placeholder article 3       "},
    {"article4.txt", "Placeholder article 4", "author", "aa...four", " Placeholder article 4       "},
    {"article5.txt", "Placeholder article 5", "author", "aa...five", " Placeholder article 5       "},
    {"article6.txt", "Placeholder article 6", "author", "aa...six", " Placeholder article 6       "},
    {"article7.txt", "Placeholder article 7", "author", "aa...seven", " Placeholder article 7       "},
    {"article8.txt", "Placeholder article 8", "author", "aa...eight", " Placeholder article 8       "},
    {"article9.txt", "Placeholder article 9", "author", "aa...nine", " Placeholder article 9       "},
    {"articl10.txt", "Placeholder article 10", "author", "aa...ten", " Placeholder article 10      "},
    {"articl11.txt", "Placeholder article 11", "author", "aa...eleven", " Placeholder article 11      "},
    {"articl12.txt", "Placeholder article 12", "author", "aa...twelve", " Placeholder article 12      "},
    {"articl13.txt", "Placeholder article 13", "author", "aa...thirteen", " Placeholder article 13      "},
    {"articl14.txt", "Placeholder article 14", "author", "aa...fourteen", " Placeholder article 14      "},
    {"articl15.txt", "Placeholder article 15", "author", "aa...fifteen", " Placeholder article 15      "},
}};

}  // namespace issue
