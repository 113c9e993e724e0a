// The window title under a real X server: the UTF-8 name and the legacy name that window
// managers and task bars read, at start and after the title changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app.h"
#include "base/stamps.h"
#include "host/title.h"
#include "support/sandbox.h"
#include "support/xserver.h"

// Xlib's macros (None, Status, Success) would clash with the names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace trellic;
using namespace std::chrono_literals;

TEST(Title, LegacyNameIsLatin1OrCompoundTextWithUtf8Segments) {
  struct {
    const char* title;
    const char* type;
    std::string bytes;
  } cases[] = {
      {"Trellic launcher v0.1.0", "STRING", "Trellic launcher v0.1.0"},
      {"Caf\u00e9 \u00bd", "STRING", "Caf\xe9 \xbd"},
      {"Grelt \u2014 trellic installer v0.1.0", "COMPOUND_TEXT",
       "Grelt \x1b%G\xe2\x80\x94\x1b%@ trellic installer v0.1.0"},
      {"\u01c4\u1ea5 \u10d2\u10e0\u00e9", "COMPOUND_TEXT",
       "\x1b%G\xc7\x84\xe1\xba\xa5\x1b%@ \x1b%G\xe1\x83\x92\xe1\x83\xa0\x1b%@\xe9"},
      {"", "STRING", ""},
  };
  for (const auto& c : cases) {
    const legacyName got = legacyWindowName(c.title);
    EXPECT_EQ(got.type, c.type) << c.title;
    EXPECT_EQ(got.bytes, c.bytes) << c.title;
  }
}

struct displayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A text property of a window: its type's name and its bytes.
struct property {
  std::string type;
  std::string bytes;
};

std::optional<property> readProperty(Display* d, Window w, Atom name) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) != Success ||
      type == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  property p;
  char* typeName = XGetAtomName(d, type);
  p.type = typeName ? typeName : "";
  if (typeName) XFree(typeName);
  // Xlib hands 32-bit items as longs.
  const size_t itemSize = format == 32 ? sizeof(long) : static_cast<size_t>(format) / 8;
  p.bytes.assign(reinterpret_cast<const char*>(data), n * itemSize);
  XFree(data);
  return p;
}

// The top-level window that this process owns, or None.
Window ownWindow(Display* d) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  Window found = None;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return None;
  for (unsigned i = 0; i < n && found == None; ++i) {
    auto pid = readProperty(d, children[i], pidAtom);
    if (pid && pid->bytes.size() >= sizeof(long) &&
        *reinterpret_cast<const long*>(pid->bytes.data()) == ::getpid()) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// The legacy name as a client in a UTF-8 locale reads it.
std::string decodedLegacyName(Display* d, const property& p) {
  XTextProperty text{reinterpret_cast<unsigned char*>(const_cast<char*>(p.bytes.data())),
                     XInternAtom(d, p.type.c_str(), False), 8, p.bytes.size()};
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  char** list = nullptr;
  int count = 0;
  std::string out = "(undecodable)";
  if (Xutf8TextPropertyToTextList(d, &text, &list, &count) == Success && count == 1) out = list[0];
  if (list) XFreeStringList(list);
  std::setlocale(LC_CTYPE, before.c_str());
  return out;
}

// Both names of the window, as a task bar and an older window manager read them.
struct seen {
  std::string utf8Type, utf8, legacyType, legacy;
};

seen namesOf(Display* d, Window w) {
  seen s;
  if (auto p = readProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False))) {
    s.utf8Type = p->type;
    s.utf8 = p->bytes;
  }
  if (auto p = readProperty(d, w, XA_WM_NAME)) {
    s.legacyType = p->type;
    s.legacy = decodedLegacyName(d, *p);
  }
  return s;
}

// Waits until the window of this process shows `title` in both names; gives what it saw last.
seen waitForTitle(Display* d, const std::string& title) {
  seen last;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    if (Window w = ownWindow(d); w != None) {
      last = namesOf(d, w);
      if (last.utf8 == title && last.legacy == title) break;
    }
    std::this_thread::sleep_for(20ms);
  }
  return last;
}

TEST(Title, AWindowManagerAndATaskBarReadTheExactTitleAndItsChange) {
  testing_support::xServer x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  testing_support::setEnv("SDL_VIDEODRIVER", nullptr);
  testing_support::setEnv("DISPLAY", x.display().c_str());
  std::unique_ptr<Display, displayClose> watcher(XOpenDisplay(x.display().c_str()));
  ASSERT_TRUE(watcher);
  auto made = newApp(false);
  ASSERT_TRUE(made) << made.error().text();
  App& app = **made;

  const std::string first = app.m.Title + " \u2014 trellic installer " + version;
  const std::string picked =
      "\u01c4\u1ea5 \u10d2\u10e0\u10d4\u10da\u10e2 \u2014 trellic launcher " + version;
  seen atStart, afterPick;
  std::thread observer([&] {
    atStart = waitForTitle(watcher.get(), first);
    // A pick in the catalog changes the title on the UI thread, as this queued step does.
    app.ui([&] { app.title = picked; });
    afterPick = waitForTitle(watcher.get(), picked);
    app.ui([&] { app.quitting = true; });
  });
  EXPECT_EQ(runWindow(app), 0);
  observer.join();
  testing_support::setEnv("DISPLAY", nullptr);
  testing_support::setEnv("SDL_VIDEODRIVER", "dummy");

  EXPECT_EQ(atStart.utf8Type, "UTF8_STRING");
  EXPECT_EQ(atStart.utf8, first);
  EXPECT_EQ(atStart.legacyType, "COMPOUND_TEXT");
  EXPECT_EQ(atStart.legacy, first);
  EXPECT_EQ(afterPick.utf8, picked);
  EXPECT_EQ(afterPick.legacy, picked);
}

}  // namespace
