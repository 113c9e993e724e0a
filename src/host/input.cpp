#include "host/input.h"

namespace trellic {

namespace {

// Where the pointer is said to be while it is outside the window: far from every target at any
// scale (a small negative value would truncate to row or column 0).
constexpr double kAway = -1e6;

}  // namespace

void inputCollector::event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // also the interrupt and terminate signals
      cur_.closeRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) cur_.closeRequested = true;
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) cur_.px = cur_.py = kAway;
      break;
    case SDL_MOUSEMOTION:
      cur_.px = e.motion.x;
      cur_.py = e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The press counts in this tick even when its release arrives before the tick ends.
      if (e.button.button == SDL_BUTTON_LEFT) {
        cur_.pressed = true;
        cur_.px = e.button.x;
        cur_.py = e.button.y;
      }
      break;
    case SDL_MOUSEWHEEL: {
      const double dy = e.wheel.preciseY;
      cur_.wheelY += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -dy : dy;
      break;
    }
    default:
      break;
  }
}

input inputCollector::take() {
  input snapshot = cur_;
  cur_.pressed = false;
  cur_.wheelY = 0;
  return snapshot;
}

}  // namespace trellic
