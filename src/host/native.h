#pragma once
// The system's own handle of a window, for the parts that speak to the system about it.
#include <SDL.h>

namespace trellic {

// The window's HWND on Windows; null on the other systems, whose parts need none.
void* nativeWindow(SDL_Window* window);

}  // namespace trellic
