#pragma once
// The frame loop on an open window, for the window host and for tests that drive it.
#include <functional>

#include "app/app.h"
#include "base/result.h"

struct SDL_Window;

namespace trellic {

struct loopHooks {
  // Once, after the first frame is on the screen.
  std::function<void()> shown;
  // Whenever the loop starts to wait for an event with nothing due in the next tick.
  std::function<void()> sleeping;
};

// Runs Update and Draw on `window` until Update ends the loop; an error when the window cannot
// be drawn or shown. Sets the record's waker while it runs.
Status runLoop(App& app, SDL_Window* window, const loopHooks& hooks = {});

}  // namespace trellic
