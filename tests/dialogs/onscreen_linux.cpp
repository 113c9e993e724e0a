// The folder dialog, real zenity on a real X server at scale 2 without a window manager, where
// GTK asks for a window larger than the screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/dialogs.h"
#include "support/sandbox.h"
#include "support/xserver.h"

// Xlib's macros (None, Status) would clash with the names above: it comes last.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Lets unique_ptr close the connection on every way out of a test, a failed ASSERT included.
struct displayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The dialog's window may go at any moment; its errors are expected.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// Gives nothing when the window has no such property or is already gone. Nothing compares unequal
// to every title, so `find` passes such windows over.
std::optional<std::string> utf8Name(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 4096, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after,
                         &data) != Success ||
      !data) {
    return std::nullopt;
  }
  // The property has 8-bit items, so `n` is the length in bytes.
  std::string name(reinterpret_cast<const char*>(data), n);
  XFree(data);
  return name;
}

// Returns 0 when the window names no process; the caller signals positive numbers only, since 0
// would reach its own process group.
long ownerPid(Display* d, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, AnyPropertyType,
                         &type, &format, &n, &after, &data) != Success ||
      !data) {
    return 0;
  }
  // Xlib hands out 32-bit items as `long`, even where a long has 64 bits.
  const long pid = n == 1 ? *reinterpret_cast<const long*>(data) : 0;
  XFree(data);
  return pid;
}

// Position and size in pixels. For a child of the root window the position is relative to the
// screen's corner.
struct placed {
  Window w = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// Looks at the root's direct children only. That is enough without a window manager, as nothing
// wraps the dialog in a frame of its own.
std::optional<placed> find(Display* d, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::optional<placed> found;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return found;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    // The window may vanish between the two requests; the second then fails and the window is
    // skipped. One that is not mapped yet does not count as shown.
    if (utf8Name(d, children[i]) == title && XGetWindowAttributes(d, children[i], &a) &&
        a.map_state == IsViewable) {
      found = placed{children[i], a.x, a.y, a.width, a.height};
    }
  }
  if (children) XFree(children);
  return found;
}

TEST(FolderDialog, AWindowLargerThanTheScreenIsBroughtOntoIt) {
  if (std::system("command -v zenity >/dev/null 2>&1") != 0) GTEST_SKIP() << "no zenity";
  testing_support::xServer x(2560, 1600, 192);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb";
  testing_support::setEnv("DISPLAY", x.display().c_str());
  // Xlib's own handler ends the process on an error such as a window that has just closed.
  XSetErrorHandler(ignoreErrors);
  std::unique_ptr<Display, displayClose> d(XOpenDisplay(x.display().c_str()));
  ASSERT_TRUE(d);
  const int sw = DisplayWidth(d.get(), 0), sh = DisplayHeight(d.get(), 0);

  const std::string title = "The folder Grelt is installed in";
  std::string chosen = "(still open)";
  // The call blocks until the dialog ends, so it runs on its own thread while this one watches the
  // screen. `chosen` is read only after the join.
  std::thread dialog([&] { chosen = trellic::runFolderDialog(title, std::getenv("HOME")); });
  std::optional<placed> last;
  bool fits = false;
  // Polls until the window fits, for at most a minute. A window first shown too large or off the
  // screen thus gets time to be moved, and `last` keeps the latest sighting for the message.
  for (auto until = std::chrono::steady_clock::now() + 60s;
       !fits && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(50ms)) {
    last = find(d.get(), title);
    // All four edges must lie on the screen: on one 2560 wide, a window of 2560 fits at x 0 and
    // not at x 10.
    fits = last && last->x >= 0 && last->y >= 0 && last->x + last->width <= sw &&
           last->y + last->height <= sh;
  }
  if (last) {
    // The dialog is this test's own child: it goes by its process number.
    if (const long pid = ownerPid(d.get(), last->w); pid > 0)
      ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
  // Comes after the signal, because the thread returns only once the dialog has ended.
  dialog.join();
  testing_support::setEnv("DISPLAY", nullptr);

  ASSERT_TRUE(last) << "the dialog never showed";
  EXPECT_TRUE(fits) << last->width << "x" << last->height << "+" << last->x << "+" << last->y
                    << " on " << sw << "x" << sh;
  EXPECT_EQ(chosen, "") << "a dialog that ends without an answer chooses nothing";
}

// A plain window named `title` (nothing when empty), shown at (0, 0).
Window showWindow(Display* d, const std::string& title) {
  // The window is a direct child of the root, and a new one is stacked above its siblings.
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0);
  if (!title.empty()) {
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
  }
  XMapWindow(d, w);
  // Waits until the server has handled the requests, so that the stacking order can be read right
  // after.
  XSync(d, False);
  return w;
}

// The children of the root from the bottom of the stack to its top.
std::vector<Window> stack(Display* d) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    out.assign(children, children + n);
  }
  if (children) XFree(children);
  return out;
}

TEST(FolderDialog, ADialogBehindAnotherWindowIsBroughtToTheFront) {
  testing_support::xServer x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb";
  std::unique_ptr<Display, displayClose> d(XOpenDisplay(x.display().c_str()));
  ASSERT_TRUE(d);
  const std::string title = "The folder Grelt is installed in";
  const Window dialog = showWindow(d.get(), title);
  const Window other = showWindow(d.get(), "");
  // Makes sure the dialog really starts out covered; otherwise the check after the raise would
  // prove nothing.
  ASSERT_EQ(stack(d.get()).back(), other);

  testing_support::setEnv("DISPLAY", x.display().c_str());
  // An unknown title must report failure. The dialog is raised by the next call, and the top of
  // the stack is the last entry.
  EXPECT_FALSE(trellic::raiseDialog("Where to build it"));
  EXPECT_TRUE(trellic::raiseDialog(title));
  EXPECT_EQ(stack(d.get()).back(), dialog);
  // Without a display there is nothing to raise.
  testing_support::setEnv("DISPLAY", nullptr);
  EXPECT_FALSE(trellic::raiseDialog(title));
}

}  // namespace
