// X11 keeps the desktop's chosen density as the Xft.dpi resource; SDL's own DPI query gives the
// monitor's physical density or nothing, which is not what the desktop scales by. A Wayland
// compositor tells its scale per output, and SDL gives the window that many pixels per point.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "host/scale.h"

namespace trellic {

namespace {

double xftScaleOf(Display* display) {
  const char* resources = XResourceManagerString(display);
  return resources ? xftScale(resources) : 1.0;
}

}  // namespace

double deviceScale(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return 1.0;
  if (info.subsystem == SDL_SYSWM_WAYLAND) return pixelsPerPoint(window);
  if (info.subsystem != SDL_SYSWM_X11) return 1.0;
  // Xlib reads the resource string once, when the display connection opens, and keeps it: this
  // parses a few lines in memory.
  return xftScaleOf(info.info.x11.display);
}

Uint32 densityFlags() {
  return SDL_WINDOW_ALLOW_HIGHDPI;
}

}  // namespace trellic
