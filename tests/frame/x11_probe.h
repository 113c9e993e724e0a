#pragma once
// Looks at and acts on windows as a window manager would, through a connection of its own.
// Kept apart because Xlib's headers, also those that SDL_syswm.h brings, define macros
// (Status, None, Bool) that clash with the program's names.
#include <string>
#include <vector>

struct SDL_Window;

namespace testing_support {

// The X window of an SDL window; 0 when it has none.
unsigned long x11Window(SDL_Window* window);

// Whether the window manager hints of the X window `w` on `display` ask for the user's
// attention (the urgency hint).
bool urgentHint(const std::string& display, unsigned long w);

// The top-level window of `display` that this process owns (by its _NET_WM_PID), or 0.
unsigned long ownWindow(const std::string& display);

// The items of the 32-bit property `name` of the X window `w` on `display`, each as Xlib hands
// it (a long); empty when the window has no such property.
std::vector<unsigned long> cardinals(const std::string& display, unsigned long w,
                                     const std::string& name);

// Takes the keyboard focus from every window of `display`, as a switch to another program
// would; false when the display cannot be reached.
bool takeFocusAway(const std::string& display);

}  // namespace testing_support
