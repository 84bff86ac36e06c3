// Byte fixtures for the ANSI art grammar, shared by the converter's own test
// and the check against the peer renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artcases {

// A run of cells the art must leave: 1-based column and row, the characters,
// one attribute for the whole run.
struct Cells {
  // Both are 1-based. The test's Picture turns Column plus the character's index, together with
  // Row, into a byte offset through core::CellOffset.
  int Column;
  int Row;
  std::string Text;
  std::uint8_t Attribute;
};

// An input the converter must accept, with the runs it must draw on an otherwise blank screen.
struct Accepted {
  const char* Name;
  // Raw file bytes. SAUCE records add NUL bytes, so this holds a std::string rather than a C
  // string.
  std::string Bytes;
  std::vector<Cells> Expected;  // every other cell stays blank
  // Why ansilove draws this one differently, when it does; the peer check skips it.
  const char* PeerDiffers = nullptr;
};

// An input the converter must stop on. Offset must match the reported byte exactly, while Message
// only has to appear somewhere in the error text.
struct Rejected {
  const char* Name;
  std::string Bytes;
  std::size_t Offset;
  const char* Message;  // a fragment of the reason
};

// A SAUCE record for character art: data type 1, the given file type, width
// and comment count.
inline std::string Sauce(const std::string& Title, int FileType = 1, int Width = 80, int Comments = 0,
                         int DataType = 1) {
  // The record comes to 128 bytes: 7 for the ID, 35 title, 20 author, 20 group, 8 date, 4 file
  // size, 1 data type, 1 file type, 2 width, 6 zeros, 1 comment count and 23 zeros. The data type
  // therefore sits at byte 94 and the width at byte 96.
  std::string Record = "SAUCE00";
  // Pads with spaces and then cuts, so a long text is truncated and a short one filled to exactly
  // Size bytes. The reader trims the padding off again.
  auto Field = [&](const std::string& Text, std::size_t Size) {
    Record += (Text + std::string(Size, ' ')).substr(0, Size);
  };
  Field(Title, 35);
  Field("Sable", 20);
  Field("Lantern", 20);
  Record += "19970314";
  Record += std::string(4, '\0');
  Record += static_cast<char>(DataType);
  Record += static_cast<char>(FileType);
  // Width is stored low byte first, so 80 gives the bytes 80 and 0, and 132 gives 132 and 0.
  Record += static_cast<char>(Width & 0xFF);
  Record += static_cast<char>(Width >> 8);
  Record += std::string(6, '\0');
  // The count says how many 64-byte comment blocks stand before the record; SauceCommentBlock
  // supplies one COMNT block with count 1.
  Record += static_cast<char>(Comments);
  Record += std::string(23, '\0');
  return Record;
}

// Built on the first call and returned by reference. Attributes use the text-mode byte: foreground
// in bits 0-3, background in bits 4-6, blink in bit 7. So ESC[1;33;44m gives bright (8) plus
// yellow (6) on blue (1), which is 0x1E. SGR colours map to the PC order, so 31 red becomes 4 and
// 34 blue becomes 1. In SaveAndRestore, the cursor returns to column 3, where Q overwrites X.
inline const std::vector<Accepted>& AcceptedCases() {
  // clang-format off
  static const std::vector<Accepted> Cases = {
      {"PlainTextInDefaultColours", "ab", {{1, 1, "ab", 0x07}}},
      {"BrightYellowOnBlue", "\x1b[1;33;44mX", {{1, 1, "X", 0x1E}}},
      {"ResetInsideAList", "\x1b[1;31mA\x1b[0;32mB", {{1, 1, "A", 0x0C}, {2, 1, "B", 0x02}}},
      {"EmptySelectResets", "\x1b[41mA\x1b[mB", {{1, 1, "A", 0x47}, {2, 1, "B", 0x07}},
       "ansilove ignores an SGR without parameters"},
      {"BrightSurvivesAColourChange", "\x1b[1m\x1b[34mX\x1b[36mY", {{1, 1, "X", 0x09}, {2, 1, "Y", 0x0B}}},
      {"BlinkSetsTheTopBit", "\x1b[5;37;40mX", {{1, 1, "X", 0x87}},
       "ansilove draws bit 7 of a binary screen as a bright background, and ignores blink in ANSI art"},
      {"EverySgrColour", "\x1b[30;47m0\x1b[31;46m1\x1b[32;45m2\x1b[33;44m3\x1b[34;43m4\x1b[35;42m5\x1b[36;41m6\x1b[37;40m7",
       {{1, 1, "0", 0x70}, {2, 1, "1", 0x34}, {3, 1, "2", 0x52}, {4, 1, "3", 0x16},
        {5, 1, "4", 0x61}, {6, 1, "5", 0x25}, {7, 1, "6", 0x43}, {8, 1, "7", 0x07}}},
      {"CursorForward", "a\x1b[3Cb\x1b[Cc\x1b[0Cd", {{1, 1, "a", 0x07}, {5, 1, "b", 0x07}, {7, 1, "c", 0x07}, {9, 1, "d", 0x07}}},
      {"CursorPosition", "\x1b[3;5Hz\x1b[;7fy\x1b[2Hx\x1b[Hw", {{5, 3, "z", 0x07}, {1, 1, "w", 0x07}, {7, 1, "y", 0x07}, {1, 2, "x", 0x07}}},
      {"SaveAndRestore", "ab\x1b[sXYZ\r\n\x1b[uQ", {{1, 1, "abQYZ", 0x07}}},
      {"LineFeedKeepsTheColumn", "a\nb\rc", {{1, 1, "a", 0x07}, {1, 2, "cb", 0x07}},
       "ansilove starts a new line on a lone line feed and ignores a lone carriage return"},
      {"WrapAfterColumn80", std::string(80, 'x') + "y", {{1, 1, std::string(80, 'x'), 0x07}, {1, 2, "y", 0x07}}},
      {"LineEndAfterAFullRowSkipsARow", std::string(80, 'x') + "\r\ny", {{1, 1, std::string(80, 'x'), 0x07}, {1, 3, "y", 0x07}}},
      {"ForwardToTheEdgeWraps", std::string(70, 'x') + "\x1b[10Cy", {{1, 1, std::string(70, 'x'), 0x07}, {1, 2, "y", 0x07}}},
      {"LastCellOfTheScreen", "\x1b[25;80Hz\r\n", {{80, 25, "z", 0x07}}},
      {"EndOfFileByteEndsTheArt", "ab\x1a" "cd\x1b[2J", {{1, 1, "ab", 0x07}}},
      {"CodePageBytes", "\xdb\xb0\xb1\xb2\xcd", {{1, 1, "\xdb\xb0\xb1\xb2\xcd", 0x07}}},
      {"SauceAfterEndOfFile", "ab\x1a" + Sauce("Title"), {{1, 1, "ab", 0x07}}},
      {"SauceWithoutEndOfFile", "ab" + Sauce("Title"), {{1, 1, "ab", 0x07}},
       "ansilove takes the byte before a SAUCE record for the end-of-file byte"},
      {"SauceCommentBlock", "ab\x1a" "COMNT" + std::string(64, 'c') + Sauce("Title", 1, 80, 1), {{1, 1, "ab", 0x07}}},
  };
  // clang-format on
  return Cases;
}

// Offsets point at the first byte of the offending sequence or character. In ForwardPastTheEdge
// that is the second Escape at byte 5, and in DrawingOnRow26 it is the 'q' at byte 9, after an
// eight-byte sequence and the 'z'.
inline const std::vector<Rejected>& RejectedCases() {
  // The end-of-file byte ahead of the record, so the SAUCE cases reach the record checks. The
  // fields are then found at Art.size() plus 94 for the data type and plus 96 for the width.
  static const std::string Art = "ab\x1a";
  static const std::vector<Rejected> Cases = {
      {"EraseDisplay", "ab\x1b[2J", 2, "unsupported escape sequence ending in 'J'"},
      {"ReverseVideo", "x\x1b[7m", 1, "unsupported colour code 7"},
      {"ExtendedColour", "\x1b[1;38;5;200m", 0, "unsupported colour code 38"},
      {"EscapeWithoutBracket", "a\x1bX", 1, "not followed by '['"},
      {"CutOffSequence", "ab\x1b[12", 2, "cut off"},
      {"PrivateMode", "\x1b[?7h", 0, "unsupported escape sequence"},
      {"Tab", "x\ty", 1, "control byte 0x09"},
      {"RowOutsideTheScreen", "\x1b[26;1Hz", 0, "outside the 80x25 screen"},
      {"ColumnOutsideTheScreen", "\x1b[1;81Hz", 0, "outside the 80x25 screen"},
      {"ForwardPastTheEdge", "\x1b[75C\x1b[6C", 5, "past column 80"},
      {"DrawingOnRow26", "\x1b[25;80Hzq", 9, "past row 25"},
      {"SaveWithParameters", "\x1b[2;3s", 0, "no parameters"},
      {"SauceOfBinaryArt", Art + Sauce("T", 1, 80, 0, 5), Art.size() + 94, "not describe ANSI character art"},
      {"SauceOfWideArt", Art + Sauce("T", 1, 132), Art.size() + 96, "width other than 80"},
  };
  return Cases;
}

}  // namespace artcases
