#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/alert.h"

namespace trellic {
namespace {

// A box needs a real display: a headless driver (dummy, offscreen) or no display at all
// would leave the program waiting on a box nobody can see.
bool displayAvailable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return false;
  }
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w) || std::getenv("__CF_USER_TEXT_ENCODING") != nullptr;
}

}  // namespace

void alert(const std::string& text) {
  if (!displayAvailable()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "trellic installer", text.c_str(), nullptr);
}

}  // namespace trellic
