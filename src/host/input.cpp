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
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) movePointer(kAway, kAway);
      break;
    case SDL_MOUSEMOTION:
      movePointer(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // The press counts in this tick even when its release arrives before the tick ends.
      // A second press in the same tick waits like a move: the first one acts.
      if (e.button.button == SDL_BUTTON_LEFT) {
        movePointer(e.button.x, e.button.y);
        cur_.pressed = true;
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

void inputCollector::movePointer(double x, double y) {
  latestX_ = x;
  latestY_ = y;
  // A click acts where the button went down: a move later in the same tick waits for the next.
  if (cur_.pressed) return;
  cur_.px = x;
  cur_.py = y;
}

input inputCollector::take() {
  input snapshot = cur_;
  cur_.pressed = false;
  cur_.wheelY = 0;
  cur_.px = latestX_;
  cur_.py = latestY_;
  return snapshot;
}

}  // namespace trellic
