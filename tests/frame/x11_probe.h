#pragma once
// Looks at and acts on windows as a window manager would, through a connection of its own.
// Kept apart because Xlib's headers, also those that SDL_syswm.h brings, define macros
// (Status, None, Bool) that clash with the program's names.
#include <string>

struct SDL_Window;

namespace testing_support {

// The X window of an SDL window; 0 when it has none.
unsigned long x11Window(SDL_Window* window);

// Whether the window manager hints of the X window `w` on `display` ask for the user's
// attention (the urgency hint).
bool urgentHint(const std::string& display, unsigned long w);

// Takes the keyboard focus from every window of `display`, as a switch to another program
// would; false when the display cannot be reached.
bool takeFocusAway(const std::string& display);

// Asks the X window `w` on `display` to close, as a window manager does when its close button
// is clicked (WM_DELETE_WINDOW); false when the display cannot be reached.
bool askToClose(const std::string& display, unsigned long w);

}  // namespace testing_support
