// The window system's events that the window's tests make, as SDL reports
// what a user does: a key pressed, the text it types, the close request.
#pragma once

#include <SDL.h>

#include <cstdio>

namespace windowtest {

inline SDL_Event KeyDown(SDL_Keycode Symbol, Uint16 Modifiers = KMOD_NONE, SDL_Scancode Code = SDL_SCANCODE_UNKNOWN,
                         bool Repeat = false) {
  SDL_Event Event{};
  Event.type = SDL_KEYDOWN;
  Event.key.state = SDL_PRESSED;
  Event.key.repeat = Repeat ? 1 : 0;
  Event.key.keysym = {Code, Symbol, Modifiers, 0};
  return Event;
}

inline SDL_Event Text(const char* Typed) {
  SDL_Event Event{};
  Event.type = SDL_TEXTINPUT;
  std::snprintf(Event.text.text, sizeof Event.text.text, "%s", Typed);
  return Event;
}

inline SDL_Event CloseRequest() {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.event = SDL_WINDOWEVENT_CLOSE;
  Event.window.windowID = 1;
  return Event;
}

}  // namespace windowtest
