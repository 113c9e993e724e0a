#include "x11_probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testing_support {

unsigned long x11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

bool urgentHint(const std::string& display, unsigned long w) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  bool on = false;
  if (XWMHints* h = XGetWMHints(d, w)) {
    on = (h->flags & XUrgencyHint) != 0;
    XFree(h);
  }
  XCloseDisplay(d);
  return on;
}

bool takeFocusAway(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

bool askToClose(const std::string& display, unsigned long w) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace testing_support
