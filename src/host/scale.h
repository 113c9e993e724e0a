#pragma once
// The device scale of the monitor a window is on: device pixels per layout unit.
#include <SDL.h>

#include <string_view>

namespace trellic {

// 1.0 where the system tells nothing.
double deviceScale(SDL_Window* window);

// The scale an X resource database text asks for: its Xft.dpi / 96; 1.0 when it names none
// or a value that makes no sense.
double xftScale(std::string_view resources);

}  // namespace trellic
