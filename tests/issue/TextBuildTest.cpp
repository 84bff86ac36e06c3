// The text build: what authors may write, what they are told when they may
// not, and the exact file the reader gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/texts/TextBuild.h"

namespace {

// The fields are the magazine line, the title, the author and the marker. The output writes the
// author as "by Handle".
constexpr textbuild::TextHeader Fixture = {"Lantern #3, the magazine of the text-mode art scene", "A Title Here",
                                           "Handle", "han...test"};

// Every line ends in LF, so Lines(500, "line") gives a text of 500 lines.
std::string Lines(int Count, std::string_view Line) {
  std::string Result;
  for (int Index = 0; Index < Count; ++Index) (Result += Line) += '\n';
  return Result;
}

TEST(TextBuild, RefusesWhatTheReaderCannotShowWithFileAndLine) {
  struct Case {
    std::string Source;
    std::vector<std::string> Errors;
  };
  // Each case gives a source and the exact list of errors it must produce. Columns count
  // characters from 1, so in "it’s" the apostrophe is at column 3.
  const Case Cases[] = {
      {"fine\n\tindented\n", {"t.txt:2: control character 0x09, a tab; use spaces (column 1)"}},
      {"\x1b[31mred\n",
       {"t.txt:1: control character 0x1B, an escape; colour codes belong in the screens, not in the texts (column 1)"}},
      {"a\rb\n", {"t.txt:1: control character 0x0D, a carriage return without a line feed (column 2)"}},
      {"x\x7f\n", {"t.txt:1: control character 0x7F, a delete (column 2)"}},
      {"bell\x07\n", {"t.txt:1: control character 0x07 (column 5)"}},
      {"it\u2019s\n", {"t.txt:1: character U+2019 '\u2019' at column 3 has no code page 437 form"}},
      {"ok \U0001F642\n", {"t.txt:1: character U+1F642 '\U0001F642' at column 4 has no code page 437 form"}},
      {"\u2192 next\n",
       {"t.txt:1: character U+2192 '\u2192' at column 1 becomes byte 0x1A, which ends the reader's file"}},
      {"a \u2022 b\n",
       {"t.txt:1: character U+2022 '\u2022' at column 3 becomes byte 0x07, which the console rings as a bell"}},
      {"caf\xe9\n", {"t.txt:1: malformed UTF-8 at column 4; save the text as UTF-8"}},
      {"\xc0\xaf overlong\n", {"t.txt:1: malformed UTF-8 at column 1; save the text as UTF-8"}},
      {"\xed\xa0\x80 surrogate\n", {"t.txt:1: malformed UTF-8 at column 1; save the text as UTF-8"}},
      {"short\n\n" + std::string(80, 'x') + "\n", {"t.txt:3: line is 80 characters long; the reader shows 79 at most"}},
      {"", {"t.txt: the text is empty; the reader needs at least one line"}},
      {"\n\n\n", {"t.txt: the text is empty; the reader needs at least one line"}},
      {Lines(500, "line"), {"t.txt: the text has 500 lines; the reader takes 499 at most"}},
      // Every fault of a text is reported at once, in the order of its lines.
      {"\ttab\nclean\n" + std::string(81, '-') + "\u2019\n",
       {"t.txt:1: control character 0x09, a tab; use spaces (column 1)",
        "t.txt:3: character U+2019 '\u2019' at column 82 has no code page 437 form",
        "t.txt:3: line is 82 characters long; the reader shows 79 at most"}},
  };
  for (const Case& Each : Cases) {
    const textbuild::BuildResult Result = textbuild::BuildText(Fixture, "t.txt", Each.Source);
    EXPECT_EQ(Result.Errors, Each.Errors) << Each.Source;
    // A refused text must yield no output at all, not even its header.
    EXPECT_TRUE(Result.Output.empty()) << Each.Source;
  }
}

TEST(TextBuild, WritesHeaderMarkerCountAndCodePageBodyWithCrLf) {
  // A byte order mark, a CR LF line, a kept blank line, glyphs from both
  // halves of the code page, a last line without a line end, trailing blank lines.
  const std::string Source =
      "\xEF\xBB\xBF"
      "First line\r\n\n\u2591\u2592\u2593\u2588 caf\u00e9 \u00bd \u263a\u2665 \u2302\nlast\n\n\n";
  // The byte order mark is dropped and the CR LF line is read as one line. The blank line inside
  // the body is kept and the trailing blank lines are dropped, which gives the count of 4.
  const std::string Expected =
      "Lantern #3, the magazine of the text-mode art scene\r\n"
      "A Title Here\r\n"
      "by Handle\r\n"
      "han...test\r\n"
      "4\r\n"
      "First line\r\n"
      "\r\n"
      "\xB0\xB1\xB2\xDB caf\x82 \xAB \x01\x03 \x7F\r\n"
      "last\r\n";
  const textbuild::BuildResult Result = textbuild::BuildText(Fixture, "t.txt", Source);
  EXPECT_TRUE(Result.Errors.empty()) << Result.Errors.front();
  EXPECT_EQ(Result.Output, Expected);
  EXPECT_EQ(Result.BodyLines, 4);
}

TEST(TextBuild, LimitsCountCharactersNotBytes) {
  std::string Ruler;
  // The 79 rulers take 237 bytes but count as 79 characters. With the 498 lines of "x" the body is
  // 499 lines, exactly the most the build allows.
  for (int Index = 0; Index < 79; ++Index) Ruler += "\u2550";  // three bytes each in UTF-8
  const textbuild::BuildResult Result = textbuild::BuildText(Fixture, "t.txt", Ruler + "\n" + Lines(498, "x"));
  EXPECT_TRUE(Result.Errors.empty());
  EXPECT_EQ(Result.BodyLines, 499);
  // Each U+2550 must become byte 0xCD.
  EXPECT_NE(Result.Output.find("\r\n" + std::string(79, '\xCD') + "\r\n"), std::string::npos);
}

TEST(TextBuild, UpperHalfOfTheCodePageConvertsInOrder) {
  // Bytes 80h to FFh as the VGA font draws them, in two lines of 64.
  const std::string Source =
      "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐\n"
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0\n";
  // 0x80 to 0xBF is the first 64 bytes and 0xC0 to 0xFF the second 64. The last byte comes from
  // U+00A0.
  std::string Expected = "2\r\n";
  for (int Byte = 0x80; Byte <= 0xFF; ++Byte) {
    Expected += static_cast<char>(Byte);
    if (Byte == 0xBF || Byte == 0xFF) Expected += "\r\n";
  }
  const textbuild::BuildResult Result = textbuild::BuildText(Fixture, "t.txt", Source);
  ASSERT_TRUE(Result.Errors.empty()) << Result.Errors.front();
  // ends_with checks from the count line on, so the header does not need to be spelled out again.
  EXPECT_TRUE(Result.Output.ends_with(Expected));
}

}  // namespace
