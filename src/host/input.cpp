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
    case SDLK_TAB: return key::tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::enter;
    case SDLK_SPACE: return key::space;
    case SDLK_ESCAPE: return key::escape;
    case SDLK_UP: return key::up;
    case SDLK_DOWN: return key::down;
    case SDLK_LEFT: return key::left;
    case SDLK_RIGHT: return key::right;
    case SDLK_PAGEUP: return key::pageUp;
    case SDLK_PAGEDOWN: return key::pageDown;
    case SDLK_HOME: return key::home;
    case SDLK_END: return key::end;
    default: return std::nullopt;
  }
}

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
    case SDL_KEYDOWN: {
      // Shortcuts with Ctrl, Alt or the system key belong to the desktop, not to the screens.
      const auto mods = e.key.keysym.mod;
      if (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) break;
      if (auto k = keyOf(e.key.keysym.sym)) {
        cur_.keys.push_back({.k = *k,
                             .shift = (mods & KMOD_SHIFT) != 0,
                             .repeat = e.key.repeat != 0,
                             .text = {}});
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

input inputCollector::take() {
  input snapshot = cur_;
  cur_.pressed = false;
  cur_.wheelY = 0;
  cur_.keys.clear();
  return snapshot;
}

}  // namespace trellic
