/*
 * Turns a failed file operation into the program's numbered run-time error report: errno maps to a
 * number, a kept note is printed first, and the program ends with that number as its exit code.
 */
#include "system/RuntimeError.h"

#include <array>
#include <cerrno>

#include "display/Display.h"
#include "display/Platform.h"

namespace sys {
namespace {

struct ReportNote {
  std::array<char, 79> Text{};
  std::size_t Length = 0;
};

ReportNote Note;

}  // namespace

void SetReportNote(std::string_view Text) {
  // A longer note keeps its first 79 characters, and control bytes and DEL become spaces so the
  // note stays on one line.
  Note.Length = Text.size() < Note.Text.size() ? Text.size() : Note.Text.size();
  for (std::size_t i = 0; i < Note.Length; ++i) {
    auto Byte = static_cast<unsigned char>(Text[i]);
    Note.Text[i] = Byte < 0x20 || Byte == 0x7F ? ' ' : Text[i];
  }
}

int ErrorNumber(int Errno, bool Writing) {
  switch (Errno) {
    case ENOENT:
      return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return PathNotFound;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ELOOP:  // a link where the program never follows one
    case EEXIST:
      return AccessDenied;
    case EBADF:
      return InvalidHandle;
    case ENOMEM:
      return NotEnoughMemory;
    case EXDEV:
      return NotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DiskWriteError;
    default:
      // Any other errno, such as EIO, is a read or a write fault by Writing: 100 when reading, 101
      // when writing.
      return Writing ? DiskWriteError : DiskReadError;
  }
}

void RuntimeError(int Number, std::string_view Place) {
  // The line end that brings the report to a line of its own is no part of it.
  if (display::CursorColumn() != 1) display::WriteLineEnd();
  display::BeginClosingMessage();
  if (Note.Length > 0) {
    display::WriteText({Note.Text.data(), Note.Length});
    display::WriteLineEnd();
  }
  display::WriteText("Runtime error ");
  display::WriteNumber(Number);
  display::WriteText(" at ");
  display::WriteText(Place);
  display::WriteText(".");
  display::WriteLineEnd();
  platform::EndProgram(Number);
}

// errno is read here, before any display call could change it.
void FileError(std::string_view Place, bool Writing) { RuntimeError(ErrorNumber(errno, Writing), Place); }

}  // namespace sys
