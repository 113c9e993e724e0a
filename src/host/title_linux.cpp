// SDL writes an X11 window's names through the C library's locale, which this program leaves at
// "C": the legacy name then held the title's UTF-8 bytes under the type STRING (Latin-1), and
// the UTF-8 name was not set at all. Both are written here, whatever the locale.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "host/title.h"

namespace trellic {
namespace {

void setProperty(Display* display, Window window, Atom name, Atom type, std::string_view bytes) {
  XChangeProperty(display, window, name, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
}

}  // namespace

void setWindowTitle(SDL_Window* window, const std::string& title) {
  // Other video drivers (Wayland) take the UTF-8 text as it is.
  SDL_SetWindowTitle(window, title.c_str());
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window w = info.info.x11.window;
  setProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
              XInternAtom(display, "UTF8_STRING", False), title);
  const legacyName legacy = legacyWindowName(title);
  setProperty(display, w, XA_WM_NAME, XInternAtom(display, legacy.type.c_str(), False),
              legacy.bytes);
  XFlush(display);
}

}  // namespace trellic
