/*
 * Checks the runtime-error path: first the mapping from an errno and a read-or-write flag to an
 * error number, then the report shown when a program ends with one. Each report test starts a
 * fresh headless console and runs the failing call through headless::RunProgram, which returns the
 * exit code. It then reads the screen rows back as text.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "display/Display.h"
#include "display/headless/Headless.h"
#include "system/RuntimeError.h"

namespace {

TEST(RuntimeError, ErrorNumbersOfFileOperations) {
  struct Case {
    int Errno;
    bool Writing;
    int Number;
  };
  // One errno can give different numbers. EIO is 100 when reading but 101 when writing, and
  // EISDIR, ELOOP and EROFS on a write all give 5.
  const Case Cases[] = {
      {ENOENT, false, 2},  {ENOTDIR, false, 3}, {EMFILE, false, 4}, {EACCES, false, 5},
      {EISDIR, true, 5},   {ELOOP, true, 5},    {EROFS, true, 5},   {EBADF, false, 6},
      {ENOSPC, true, 101}, {EIO, false, 100},   {EIO, true, 101},
  };
  for (const Case& Each : Cases) EXPECT_EQ(sys::ErrorNumber(Each.Errno, Each.Writing), Each.Number) << Each.Errno;
}

TEST(RuntimeError, ReportStandsOnItsOwnLineAndEndsWithTheNumber) {
  headless::StartConsole();
  display::WriteText("half a line");
  // The exit code is the error number passed to RuntimeError.
  int ExitCode = headless::RunProgram([] { sys::RuntimeError(106, "ReadArticle line count"); });
  EXPECT_EQ(ExitCode, 106);
  // Row 1 still holds the half-written line, so the report starts on row 2, and the cursor ends on
  // the row below it.
  EXPECT_EQ(headless::RowText(2, 1, 44), "Runtime error 106 at ReadArticle line count.");
  EXPECT_EQ(display::CursorRow(), 3);
}

// What the extractor said stands on the line above the report, control
// characters shown as spaces and cut to a line; an empty note is none.
TEST(RuntimeError, AKeptNoteStandsAboveTheReport) {
  headless::StartConsole();
  // The note holds a tab and runs to 104 characters. The tab shows as a space, and the text is cut
  // so that column 80 stays blank.
  sys::SetReportNote("LANTERN3.EXE: EDITOR3.TXT:\tnot in the archive" + std::string(60, '!'));
  EXPECT_EQ(headless::RunProgram([] { sys::RuntimeError(2, "ReadArticle open"); }), 2);
  EXPECT_EQ(headless::RowText(1, 1, 40), "LANTERN3.EXE: EDITOR3.TXT: not in the ar");
  EXPECT_EQ(headless::RowText(1, 79, 80), "! ");
  EXPECT_EQ(headless::RowText(2, 1, 36), "Runtime error 2 at ReadArticle open.");

  headless::StartConsole();
  // An empty note counts as none, so the report moves up to row 1.
  sys::SetReportNote({});
  EXPECT_EQ(headless::RunProgram([] { sys::RuntimeError(2, "ReadArticle open"); }), 2);
  EXPECT_EQ(headless::RowText(1, 1, 36), "Runtime error 2 at ReadArticle open.");
}

}  // namespace
