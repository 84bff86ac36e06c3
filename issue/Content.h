// The issue's own content that the program carries as tables: the catalogue of
// articles, the editorial entry and the teaser line. The tools that build the
// issue read the same tables.
#pragma once

#include <array>
#include <string_view>

namespace issue {

// One catalogue row: the reader opens the text named by FileName, writes Title and Author on the
// reader frame at column 41, and skips the extracted text's header up to and including the line
// equal to Marker.
struct CatalogueEntry {
  // Every name here fits the 12 characters that ArticleRecord's FileName holds.
  std::string_view FileName;
  std::string_view Title;
  std::string_view Author;
  std::string_view Marker;
  // The lightbar writes this label at column 52, both plain and under the red bar, so equal widths
  // make the bar cover the same span on every row.
  std::string_view ListLabel;  // 29 characters: a space, the title's form, spaces
};

inline constexpr std::string_view TeaserLine = "Lantern #3 is out: fades, blocks, fiction and a last sysop..";

// ReadArticle compares a closed article's Marker with this one to restore the main menu's saved
// screen instead of the list's; ListLabel stays empty since the lightbar never shows it.
inline constexpr CatalogueEntry EditorialEntry = {"editor3.txt", "Lantern #3 editorial", "Wren", "wren...editor3", ""};

// Lightbar entry n is element n - 1; with 15 entries and six visible rows, the first visible entry
// runs from 1 to 10.
inline constexpr std::array<CatalogueEntry, 15> ArticleCatalogue = {{
    {"fadework.txt", "How a Fade Works", "Mirth", "mir...fade", " How a Fade Works            "},
    {"blocks.txt", "Drawing With Blocks", "Sable", "sab...blocks", " Drawing With Blocks         "},
    {"editors.txt", "Review: Three ANSI Editors", "Tallow", "tal...editors", " Review: Three ANSI Editors  "},
    {"zeph6.txt", "Zephyrus #6: What the Wind Brought", "Quillon", "qui...zeph6", " ZEPHYRUS #6                 "},
    {"making.txt", "The Making of This Issue", "Wren", "wren...making", " The Making of This Issue    "},
    {"gardener.txt", "Interview: The Pixel Gardener", "Sable", "sab...gardener", " Interview: Pixel Gardener   "},
    {"sysop.txt", "Fiction: The Last Sysop", "Ferrous Moth", "moth...sysop", " The Last Sysop              "},
    {"keys.txt", "Code Column: Reading Keys by Hand", "Mirth", "mir...keys", " Code Column: Reading Keys   "},
    {"letters.txt", "Letters to Lantern", "Wren", "wren...letters", " Letters to Lantern          "},
    {"news.txt", "Scene News in Brief", "Tallow", "tal...news", " Scene News in Brief         "},
    {"cp437.txt", "Code Page 437, Glyph by Glyph", "Ferrous Moth", "moth...glyphs", " Code Page 437 by Glyph      "},
    {"monitor.txt", "Twelve Lines on a Monitor", "Quillon", "qui...poem", " Twelve Lines on a Monitor   "},
    {"compo.txt", "Winter Art Compo Results", "Tallow", "tal...compo", " WINTER COMPO RESULTS        "},
    {"boards.txt", "Where to Call: The Board List", "Sable", "sab...boards", " Where to Call               "},
    {"zeph7.txt", "Zephyrus #7: Calm Before the Gust", "Quillon", "qui...zeph7", " ZEPHYRUS #7                 "},
}};

}  // namespace issue
