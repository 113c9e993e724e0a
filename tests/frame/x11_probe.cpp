/*
 * Asks an X server about windows and acts on them through Xlib. Each call but x11Window, which
 * asks SDL, opens its own connection to the named display and closes it before returning, so
 * nothing carries over between calls. The calls that change something end in XSync, so the server
 * has handled the request by the time they return. Those that look at windows that may vanish also
 * swap Xlib's error handler for a while.
 */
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
  // SDL_GetWindowWMInfo checks this version against its own and fails when it is not filled in.
  SDL_VERSION(&info.version);
  // info.info is a union, so its x11 part may be read only once the subsystem is known to be X11.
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

// Success also comes back for a missing property or one of another type, so type and format are
// checked before the items are read. Xlib hands 32-bit items over as longs, 8 bytes each on 64-bit
// Linux, hence the cast to unsigned long.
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
  // Xlib may allocate the buffer even when the checks above fail, so it is freed on every path.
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
  // Only direct children of the root are looked at; a window that a manager has put inside a frame
  // of its own is not found.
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
  // With the focus on None the server discards key presses until a focus is set again.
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
  // With an empty event mask the server sends the event to the client that created the window.
  // True from here means the request was sent, not that the window closed.
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

namespace {

// A window may go while it is looked at; its errors are expected.
int ignoreErrors(Display*, XErrorEvent*) {
  // Xlib ignores this value. What counts is returning at all: the default handler ends the
  // process.
  return 0;
}

}  // namespace

screenPixels grabScreen(const std::string& display) {
  screenPixels out;
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return out;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d.get(), DefaultRootWindow(d.get()), &a)) return out;
  XImage* img = XGetImage(d.get(), DefaultRootWindow(d.get()), 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!img) return out;
  out.w = a.width;
  out.h = a.height;
  out.px.resize(static_cast<size_t>(out.w) * out.h);
  // Pixels of 32 bits, lowest byte first, can be read as whole words on a little-endian machine;
  // other layouts go through XGetPixel, one call a pixel.
  const bool words = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
  for (int y = 0; y < out.h; ++y) {
    // Rows may be padded, so the step is bytes_per_line and not the width.
    const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + y * img->bytes_per_line);
    for (int x = 0; x < out.w; ++x) {
      const auto px = words ? row[x] : static_cast<std::uint32_t>(XGetPixel(img, x, y));
      out.px[static_cast<size_t>(y) * out.w + x] = px & 0xFFFFFFu;
    }
  }
  XDestroyImage(img);
  return out;
}

bool warpPointer(const std::string& display, int x, int y) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  XWarpPointer(d.get(), None, DefaultRootWindow(d.get()), 0, 0, 0, 0, x, y);
  XSync(d.get(), False);
  return true;
}

unsigned long windowOfProcess(const std::string& display, long pid) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return 0;
  // The handler belongs to the whole process, other connections included, so the former one is put
  // back below.
  auto* before = XSetErrorHandler(ignoreErrors);
  const Atom pidAtom = XInternAtom(d.get(), "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  if (XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d.get(), children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                             &format, &items, &after, &data) == Success &&
          data && items == 1 && *reinterpret_cast<const long*>(data) == pid) {
        found = children[i];
      }
      if (data) XFree(data);
    }
  }
  if (children) XFree(children);
  // Brings in any outstanding error while the ignoring handler is still set.
  XSync(d.get(), False);
  XSetErrorHandler(before);
  return found;
}

bool placeOf(const std::string& display, unsigned long w, windowPlace& out) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  auto* before = XSetErrorHandler(ignoreErrors);
  XWindowAttributes a;
  Window child = 0;
  int x = 0, y = 0;
  // The attributes give a position relative to the parent, so the window's own (0, 0) is
  // translated to the root instead.
  const bool ok =
      XGetWindowAttributes(d.get(), w, &a) &&
      XTranslateCoordinates(d.get(), w, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
  XSync(d.get(), False);
  XSetErrorHandler(before);
  if (!ok) return false;
  out = {x, y, a.width, a.height, a.map_state == IsViewable};
  return true;
}

bool resizeWindow(const std::string& display, unsigned long w, int width, int height) {
  displayPtr d(XOpenDisplay(display.c_str()));
  if (!d) return false;
  // Also moves the window to the top left corner of its parent.
  XMoveResizeWindow(d.get(), w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d.get(), False);
  return true;
}

}  // namespace testing_support
