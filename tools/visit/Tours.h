// Every scripted visit of the issue, side by side in the one format: the
// README's tour, the page's visits (its expected frames and its browser test),
// and the window's (each against the same visit on the headless platform).
#pragma once

#include "tools/visit/Visit.h"

namespace tours {

using enum visit::Press;
using visit::Pictured, visit::TypedAhead, visit::WithFades;

// The README's pictures: each shows the screen as the program reads its
// step's key; the fades from the menu to the articles list make the GIF.
constexpr visit::Step Readme[] = {
    Pictured(Enter, "title"),
    Pictured(F1, "menu"),
    Pictured(Enter, "menu-help"),
    WithFades(LetterA),  // to the articles list
    Pictured(F1, "list"),
    Pictured(Enter, "list-help"),
    {Enter},  // reads the first article
    Pictured(F1, "reader"),
    Pictured(Escape, "reader-help"),
    {Escape},  // back to the list
    {Escape},  // back to the menu
    {LetterM},
    Pictured(Enter, "members"),
    {LetterQ},  // the end screen, and the program ends
};

// The page's whole road: the title's line input with Backspace, the menu
// keys, its help, the articles list, one reading with PgDn, back out with
// Escape, and q. The fade that 'a' on the menu sets off is caught halfway.
constexpr visit::Step PageReading[] = {
    {LetterA},          {LetterB}, {Backspace}, {Enter},    {Down},     {Down},   {Up},     {F1},      {Enter},
    WithFades(LetterA), {Down},    {Enter},     {PageDown}, {PageDown}, {Escape}, {Escape}, {LetterQ},
};

// The page started again: Enter on the title, then Ctrl-Break on the menu.
constexpr visit::Step PageStopping[] = {{Enter}, {CtrlC}};

// In the window, the key after the last step the program reads closes the
// end screen.

// Title, the main menu's help (typed ahead while the menu fades in), the
// articles list, a reading with a page down, back to the menu, quit.
constexpr visit::Step WindowTour[] = {
    {Enter}, TypedAhead(F1), {Enter}, {LetterA}, {Enter}, {PageDown}, {Escape}, {Escape}, {LetterQ}, {Space},
};

// Ctrl-C in the main menu: "^C" under the menu, exit code 255.
constexpr visit::Step WindowBreak[] = {{Enter}, {CtrlC}, {Space}};

// The window closed while an article is read: the run ends at once.
constexpr visit::Step WindowHangUp[] = {{Enter}, {LetterA}, {Enter}, {Close}};

// A program file without its screens: the start-up failure on the first screen.
constexpr visit::Step WindowCorrupted[] = {{Space}};

// The reader as built in a window: the title, the menu, quit.
constexpr visit::Step WindowQuit[] = {{Enter}, {LetterQ}, {Space}};

// Ctrl-C on the title, where the reader opened a window by itself.
constexpr visit::Step WindowBreakOnTitle[] = {{CtrlC}, {Space}};

}  // namespace tours
