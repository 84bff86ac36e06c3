/*
 * Tests the text-file reader directly against files written into the scratch directory. Each case
 * writes text.txt, opens it, reads lines or a number, checks the end state and closes it before
 * the next case. Failures run inside RunProgram, which returns the exit code and leaves the
 * runtime-error report on the first screen row.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "articles/TextFile.h"
#include "display/Display.h"
#include "display/headless/Headless.h"
#include "tests/articles/Scratch.h"

namespace {

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override { headless::StartConsole(); }
  scratch::Directory Directory;
};

// The first row as far as Message reaches.
std::string FirstRow(const std::string& Message) { return headless::RowText(1, 1, static_cast<int>(Message.size())); }

std::string ReadLine(std::size_t Capacity) {
  std::array<char, 300> Buffer;
  // The span covers only Capacity of the 300 bytes, so Capacity must not exceed 300. Only the Kept
  // characters are returned.
  std::size_t Kept = articles::ReadArticleLine(std::span<char>(Buffer.data(), Capacity));
  return std::string(Buffer.data(), Kept);
}

TEST_F(TextFile, LinesEndAtCarriageReturnsAndTheFileAtItsMark) {
  struct Case {
    std::string Content;
    std::size_t Capacity;
    std::vector<std::string> Lines;
  };
  const std::string Long(5000, 'x');
  // clang-format off
  const Case Cases[] = {
      {"one\r\ntwo\r\n", 79, {"one", "two"}},
      {"a\nb\r\nc", 79, {"a\nb", "c"}},          // a lone line feed is a character
      {"a\r\r\nb\n\r", 79, {"a", "", "b\n"}},    // a carriage return alone ends a line
      {"a\r\n\x1A" "hidden\r\n", 79, {"a"}},     // nothing after the end mark
      {"abcdefgh\r\nij\r\n", 3, {"abc", "ij"}},  // the rest of a long line is skipped
      {Long + "\r\nnext\r\n", 79, {std::string(79, 'x'), "next"}},
      {"", 79, {}},
  };
  // clang-format on
  for (const Case& Each : Cases) {
    scratch::WriteFile("text.txt", Each.Content);
    articles::OpenArticleFile("text.txt");
    for (const std::string& Expected : Each.Lines) EXPECT_EQ(ReadLine(Each.Capacity), Expected);
    EXPECT_TRUE(articles::ArticleFileEnded()) << Each.Content.substr(0, 20);
    // Once the end is reached, every further read returns an empty line.
    EXPECT_EQ(ReadLine(Each.Capacity), "") << "reading on at the end gives empty lines";
    articles::CloseArticleFile();
  }
}

TEST_F(TextFile, NumbersSkipBlanksAndTheRestOfTheirLine) {
  struct Case {
    std::string Content;
    std::int16_t Value;
    std::string NextLine;
  };
  // The number follows blank lines, spaces, tabs and control characters, may carry a sign, and
  // must fit a signed 16-bit value. The rest of its line is dropped, so the next read returns the
  // following line.
  const Case Cases[] = {
      {"5\r\nbody\r\n", 5, "body"},
      {"\r\n\r\n \t\x01 13 rest of the line\r\nbody", 13, "body"},
      {"-7\r\nbody", -7, "body"},
      {"+12\x02junk\r\nbody", 12, "body"},  // a control character ends the word too
      {"32767\r\nbody", 32767, "body"},
      {"-32768\r\nbody", -32768, "body"},
      {"\r\n\r\n", 0, ""},  // the end of the file reads as 0
      {"", 0, ""},
  };
  for (const Case& Each : Cases) {
    scratch::WriteFile("text.txt", Each.Content);
    articles::OpenArticleFile("text.txt");
    EXPECT_EQ(articles::ReadArticleNumber(), Each.Value) << Each.Content;
    EXPECT_EQ(ReadLine(79), Each.NextLine) << Each.Content;
    articles::CloseArticleFile();
  }
}

TEST_F(TextFile, FailuresEndWithTheRuntimeErrorReport) {
  const std::string NotANumber = "Runtime error 106 at ReadArticle line count.";
  // Words, letters after digits, a lone sign, 40000 and a high byte after a digit all fail with
  // 106.
  for (const std::string Content : {"twelve\r\n", "12a\r\n", "-\r\n", "40000\r\n", "1\xB2\r\n"}) {
    display::ClearScreen();
    scratch::WriteFile("text.txt", Content);
    articles::OpenArticleFile("text.txt");
    EXPECT_EQ(headless::RunProgram([] { articles::ReadArticleNumber(); }), 106) << Content;
    EXPECT_EQ(FirstRow(NotANumber), NotANumber);
  }

  display::ClearScreen();
  EXPECT_EQ(headless::RunProgram([] { articles::OpenArticleFile("missing.txt"); }), 2);
  EXPECT_EQ(FirstRow("Runtime error 2 at ReadArticle open."), "Runtime error 2 at ReadArticle open.");

  // A directory opens but cannot be read.
  display::ClearScreen();
  // Opening a directory succeeds, so it is done outside RunProgram. Only the read that follows,
  // given an empty span here, fails with error 5.
  articles::OpenArticleFile(".");
  EXPECT_EQ(headless::RunProgram([] { articles::ReadArticleLine({}); }), 5);
  EXPECT_EQ(FirstRow("Runtime error 5 at ReadArticle read."), "Runtime error 5 at ReadArticle read.");
}

}  // namespace
