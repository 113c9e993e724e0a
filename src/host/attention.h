#pragma once
#include <SDL.h>

#include "app/app.h"

namespace trellic {

// Asks the desktop once for the user's attention when the record wants it (a build ended while
// the window was in the background): the window manager's urgency hint on X11, a flashing task
// bar button on Windows, either until the window gets the focus. A focused window asks nothing.
void askAttention(App& app, SDL_Window* window);

}  // namespace trellic
