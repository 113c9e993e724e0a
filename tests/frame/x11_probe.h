#pragma once
// Looks at and acts on windows as a window manager would, through a connection of its own.
// Kept apart because Xlib's headers, also those that SDL_syswm.h brings, define macros
// (Status, None, Bool) that clash with the program's names.
#include <cstdint>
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

// Asks the X window `w` on `display` to close, as a window manager does when its close button
// is clicked (WM_DELETE_WINDOW); false when the display cannot be reached.
bool askToClose(const std::string& display, unsigned long w);

// The pixels of the screen of `display`, as 0xRRGGBB words row by row; none (0 by 0) when it
// cannot be read.
struct screenPixels {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
screenPixels grabScreen(const std::string& display);

// Moves the pointer of `display` to (x, y) of the root window; false when it cannot be reached.
bool warpPointer(const std::string& display, int x, int y);

// The top-level window of `display` that the process `pid` made (its _NET_WM_PID), or 0.
unsigned long windowOfProcess(const std::string& display, long pid);

// Where the X window `w` lies on the screen and how large it is; false when it is gone.
struct windowPlace {
  int x = 0, y = 0, w = 0, h = 0;
  bool shown = false;  // mapped and viewable
};
bool placeOf(const std::string& display, unsigned long w, windowPlace& out);

// Resizes the X window `w` from outside, as a window manager does when it maximises one.
bool resizeWindow(const std::string& display, unsigned long w, int width, int height);

}  // namespace testing_support
