#pragma once
// The window's title, as every window manager and task bar is to show it.
#include <SDL.h>

#include <string>
#include <string_view>

namespace trellic {

// Sets the title of `window` to the UTF-8 text `title`.
void setWindowTitle(SDL_Window* window, const std::string& title);

// The legacy X11 name (WM_NAME) of a UTF-8 title: its type and bytes. ISO Latin-1 of type
// STRING when every character has a printable Latin-1 code; otherwise COMPOUND_TEXT, in which
// each run of other characters is a UTF-8 segment.
struct legacyName {
  std::string type;
  std::string bytes;
};
legacyName legacyWindowName(std::string_view title);

}  // namespace trellic
