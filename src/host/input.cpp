#include "host/input.h"

#include <optional>

namespace trellic {

namespace {

// Where the pointer is said to be while it is outside the window: far from every target at any
// scale (a small negative value would truncate to row or column 0).
constexpr double kAway = -1e6;

// The launcher's key for a key of the keyboard, or none for the keys it does not answer to.
std::optional<key> keyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_TAB:
      return key::tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::enter;
    case SDLK_SPACE:
      return key::space;
    case SDLK_ESCAPE:
      return key::escape;
    case SDLK_UP:
      return key::up;
    case SDLK_DOWN:
      return key::down;
    case SDLK_LEFT:
      return key::left;
    case SDLK_RIGHT:
      return key::right;
    case SDLK_PAGEUP:
      return key::pageUp;
    case SDLK_PAGEDOWN:
      return key::pageDown;
    case SDLK_HOME:
      return key::home;
    case SDLK_END:
      return key::end;
    default:
      return std::nullopt;
  }
}

}  // namespace

void closeIsNotQuit() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
}

void inputCollector::event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // the interrupt and terminate signals (the window's close is not one)
      cur_.quit = true;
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
        if (!cur_.pressed) cur_.keysBeforePress = cur_.keys.size();
        cur_.pressed = true;
      }
      break;
    case SDL_KEYDOWN: {
      // Shortcuts with Ctrl, Alt or the system key belong to the desktop, not to the screens.
      const auto mods = e.key.keysym.mod;
      if (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) break;
      if (auto k = keyOf(e.key.keysym.sym)) {
        cur_.keys.push_back(
            {.k = *k, .shift = (mods & KMOD_SHIFT) != 0, .repeat = e.key.repeat != 0, .text = {}});
      }
      break;
    }
    case SDL_TEXTINPUT:
      cur_.keys.push_back({.k = key::text, .text = e.text.text});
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
  cur_.closeRequested = false;
  cur_.keysBeforePress = 0;
  cur_.wheelY = 0;
  cur_.keys.clear();
  cur_.px = latestX_;
  cur_.py = latestY_;
  return snapshot;
}

}  // namespace trellic
