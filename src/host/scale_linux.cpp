// X11 keeps the desktop's chosen density as the Xft.dpi resource; SDL's own DPI query gives the
// monitor's physical density or nothing, which is not what the desktop scales by.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "host/scale.h"

namespace trellic {

namespace {

double readScale(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 1.0;
  const char* resources = XResourceManagerString(info.info.x11.display);
  return resources ? xftScale(resources) : 1.0;
}

}  // namespace

double deviceScale(SDL_Window* window) {
  // The resource string is read once when the display connection opens; it cannot change later.
  static const double scale = readScale(window);
  return scale;
}

}  // namespace trellic
