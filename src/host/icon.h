#pragma once
// The launcher's icon on its window, for the task bar and the window switcher.
#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/icon.h"
#include "base/result.h"

namespace trellic {

// Gives `window` the launcher's icon before it is shown. A window that can't take it keeps
// the system's default: the icon is never worth a failed start.
void setWindowIcon(SDL_Window* window);

// The PNG picture `png` as `size` rows of `size` words 0xAARRGGBB with straight alpha, the
// form that X11's _NET_WM_ICON and SDL's ARGB8888 surfaces take; an error for anything that
// is not a PNG of that size.
Result<std::vector<std::uint32_t>> iconPixels(std::string_view png, int size);

// Hands one picture to SDL as the window's icon (the one picture SDL keeps per window).
Status setSdlWindowIcon(SDL_Window* window, const iconPicture& picture);

}  // namespace trellic
