#include "x11_probe.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <memory>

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

namespace {

struct displayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using displayPtr = std::unique_ptr<Display, displayClose>;

std::vector<unsigned long> readCardinals(Display* d, Window w, Atom name) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Up to 1 << 20 items: every icon up to 256 pixels fits.
  if (XGetWindowProperty(d, w, name, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.assign(items, items + n);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

unsigned long ownWindow(const std::string& display) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return 0;
  const Atom pidAtom = XInternAtom(d.get(), "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && found == 0; ++i) {
    const auto pid = readCardinals(d.get(), children[i], pidAtom);
    if (pid.size() == 1 && pid[0] == static_cast<unsigned long>(::getpid())) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

std::vector<unsigned long> cardinals(const std::string& display, unsigned long w,
                                     const std::string& name) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return {};
  return readCardinals(d.get(), w, XInternAtom(d.get(), name.c_str(), False));
}

bool takeFocusAway(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XSetInputFocus(d, None, RevertToNone, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace testing_support
