// The card's blink counters, shared by every edition that blinks: they count
// frames at 70 Hz; the character blink toggles every 16 frames, the cursor
// every 8, both starting in their visible phase when the display starts.
#pragma once

#include <limits>

#include "display/Timeline.h"

namespace display {

bool BlinkVisibleAt(Nanoseconds SinceStart);   // toggles every 16/70 s, visible first
bool CursorVisibleAt(Nanoseconds SinceStart);  // toggles every 8/70 s, visible first

// When nothing blinks: NextPhaseChange never comes.
constexpr Nanoseconds NoPhaseChange = std::numeric_limits<Nanoseconds>::max();

// The first time after SinceStart at which the phase of the blink (WithBlink)
// or of the cursor (WithCursor) changes, for sleeping until the picture
// changes; NoPhaseChange when neither is asked for.
Nanoseconds NextPhaseChange(Nanoseconds SinceStart, bool WithBlink, bool WithCursor);

}  // namespace display
