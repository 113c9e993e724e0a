#pragma once
// The device scale of the monitor a window is on (device pixels per layout unit), and where the
// layout's picture goes on the window.
#include <SDL.h>

#include <string_view>

namespace trellic {

// 1.0 where the system tells nothing.
double deviceScale(SDL_Window* window);

// The flags a window is made with so that its pixels follow the display's density where the
// system scales windows itself (Wayland's compositor).
Uint32 densityFlags();

// The scale an X resource database text asks for: its Xft.dpi / 96; 1.0 when it names none
// or a value that makes no sense.
double xftScale(std::string_view resources);

// The window's device pixels per unit of its own size and of the pointer's position: the
// compositor's scale on Wayland, 1 elsewhere.
double pixelsPerPoint(SDL_Window* window);

// The largest scale, `wanted` at most, at which a layout of `layoutW` by `layoutH` units fits a
// room of `roomW` by `roomH` device pixels; never below one half, and `wanted` when the room is
// unknown (not above zero).
double fittingScale(double wanted, int layoutW, int layoutH, int roomW, int roomH);

// The top-left corner of a picture of `pictureW` by `pictureH` on a surface of `surfaceW` by
// `surfaceH` pixels: centred on a larger surface, at the corner on a smaller one.
struct spot {
  int x = 0, y = 0;
  bool operator==(const spot&) const = default;
};
spot centred(int surfaceW, int surfaceH, int pictureW, int pictureH);

}  // namespace trellic
