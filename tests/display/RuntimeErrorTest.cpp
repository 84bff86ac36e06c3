/*
 * Checks how errno values map to runtime error numbers, where the writing flag splits EIO into 100
 * for reads and 101 for writes. Also checks that RuntimeError starts a fresh line after
 * half-written text, prints the message and ends the program with that number.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "display/Display.h"
#include "system/RuntimeError.h"
#include "tests/support/Headless.h"

namespace {

TEST(RuntimeError, ErrorNumbersOfFileOperations) {
  struct Case {
    int Errno;
    bool Writing;
    int Number;
  };
  const Case Cases[] = {
      {ENOENT, false, 2},   {ENOTDIR, false, 3}, {EMFILE, false, 4},  {EACCES, false, 5},
      {EISDIR, true, 5},    {ELOOP, true, 5},    {EROFS, true, 5},    {EBADF, false, 6},
      {ENOSPC, true, 101},  {EIO, false, 100},   {EIO, true, 101},
  };
  for (const Case& Each : Cases) EXPECT_EQ(sys::ErrorNumber(Each.Errno, Each.Writing), Each.Number) << Each.Errno;
}

TEST(RuntimeError, ReportStandsOnItsOwnLineAndEndsWithTheNumber) {
  headless::StartConsole();
  display::WriteText("half a line");
  // Row 1 holds partial text, so the report goes on row 2.
  int ExitCode = headless::RunProgram([] { sys::RuntimeError(106, "ReadArticle line count"); });
  EXPECT_EQ(ExitCode, 106);
  EXPECT_EQ(headless::RowText(2, 1, 44), "Runtime error 106 at ReadArticle line count.");
  EXPECT_EQ(display::CursorRow(), 3);
}

}  // namespace
