// The terminal backend's screen: writing to the terminal, the colours it can
// show, and the emulated screen drawn in it.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/Text.h"
#include "display/BlinkClock.h"
#include "display/Display.h"
#include "display/terminal/Console.h"

namespace terminal {
namespace {

// Cut at 645 to the terminal's width, so the request stays on one row while autowrap is off.
constexpr std::string_view EnlargeRequest = "Please enlarge the window to at least 80 x 25 characters.";

}  // namespace

Nanoseconds Now() { return display::MonotonicNow(); }

// Loops until every byte is out: EINTR retries at once, and EAGAIN waits up to 100 ms for room
// before trying again. Any other error drops what is left, so callers never learn of a failed
// write.
void WriteAll(const char* Bytes, std::size_t Length) noexcept {
  while (Length > 0) {
    ssize_t Written = ::write(STDOUT_FILENO, Bytes, Length);
    if (Written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd Out{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&Out, 1, 100);
        continue;
      }
      return;  // the terminal is gone; nothing more can be shown
    }
    Bytes += Written;
    Length -= static_cast<std::size_t>(Written);
  }
}

void Send(std::string_view Sequence) noexcept { WriteAll(Sequence.data(), Sequence.size()); }

// A failed size query, or one reporting zero, keeps the old size. Clearing TooSmall lets Render
// show the enlarge request again if the window is still too small.
void TakeTerminalAnew() {
  winsize Size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 && Size.ws_row > 0) {
    Term.Columns = Size.ws_col;
    Term.Rows = Size.ws_row;
  }
  InvalidateFrame();
  Term.TooSmall = false;
}

void FlushEarlyText() {
  if (Term.EarlyLength == 0) return;
  WriteAll(Term.Early.data(), Term.EarlyLength);
  Term.EarlyLength = 0;
}

// An explicit choice wins. Under Auto, NO_COLOR comes first, then COLORTERM, then terminfo. For
// example, COLORTERM unset and terminfo reporting 88 colours gives Ansi16.
ColourDepth ChooseDepth(const TerminfoFacts& Facts) {
  switch (Term.Choice) {
    case DepthChoice::None:
      return ColourDepth::None;
    case DepthChoice::Ansi16:
      return ColourDepth::Ansi16;
    case DepthChoice::Palette256:
      return ColourDepth::Palette256;
    case DepthChoice::TrueColour:
      return ColourDepth::TrueColour;
    case DepthChoice::Auto:
      break;
  }
  if (core::EnvironmentSet("NO_COLOR")) return ColourDepth::None;
  const char* ColourTerm = std::getenv("COLORTERM");
  if (ColourTerm != nullptr && (std::strcmp(ColourTerm, "truecolor") == 0 || std::strcmp(ColourTerm, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  if (Facts.DirectColour) return ColourDepth::TrueColour;
  if (Facts.Colours >= 256) return ColourDepth::Palette256;
  return ColourDepth::Ansi16;
}

void Render() {
  if (!Term.Drawing) {
    FlushEarlyText();
    return;
  }
  if (Shared.PendingResize != 0) {
    // Terminals reflow or clear on a resize in their own ways: draw anew.
    Shared.PendingResize = 0;
    TakeTerminalAnew();
  }
  bool Fits = Term.Columns >= display::ScreenColumns && Term.Rows >= display::ScreenRows;
  if (!Fits) {
    // The request is sent once per spell of being too small; later renders leave it on screen.
    if (!Term.TooSmall) {
      Term.TooSmall = true;
      std::size_t Length = EnlargeRequest.size();
      if (Length > static_cast<std::size_t>(Term.Columns)) Length = static_cast<std::size_t>(Term.Columns);
      Send(ClearWithoutWrap);
      WriteAll(EnlargeRequest.data(), Length);
    }
    return;
  }
  // The terminal now shows the request, not the frame, so every cell must be drawn again.
  if (Term.TooSmall) {
    Term.TooSmall = false;
    InvalidateFrame();
  }
  std::string_view Frame = ComposeFrame(display::BlinkVisibleAt(Now() - Term.Epoch));
  WriteAll(Frame.data(), Frame.size());
}

// Blink phases count from Term.Epoch, so the offset is added back to give an absolute time.
Nanoseconds NextBlinkChange() { return Term.Epoch + display::NextPhaseChange(Now() - Term.Epoch, true, false); }

}  // namespace terminal
