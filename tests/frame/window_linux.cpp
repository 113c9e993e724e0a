// The window on a real X server: it fits the screen at a density that would make it larger,
// and a window that the window manager makes larger shows the picture centred, with the
// background around it and the pointer measured from the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/app.h"
#include "host/scale.h"
#include "pictures.h"
#include "support/sandbox.h"
#include "support/xserver.h"

namespace {

using namespace trellic;
using namespace std::chrono_literals;

TEST(Scale, TheLargestThatFitsTheRoomNoLargerThanAsked) {
  const struct {
    double wanted;
    int roomW, roomH;
    double want;
  } cases[] = {
      {2.0, 1920, 1200, 2.0},           // fits
      {2.0, 1600, 1000, 1000 / 580.0},  // the height limits
      {2.0, 1500, 1160, 1500 / 900.0},  // the width limits
      {1.0, 1366, 768, 1.0},
      {1.0, 1024, 560, 560 / 580.0},  // a small screen: a little below 1
      {1.5, 0, 0, 1.5},               // the room is unknown
      {2.0, 300, 200, 0.5},           // never below one half
      {0.25, 300, 200, 0.25},         // nor above what was asked
  };
  for (const auto& c : cases) {
    const double k = fittingScale(c.wanted, 900, 580, c.roomW, c.roomH);
    EXPECT_DOUBLE_EQ(k, c.want) << c.wanted << " in " << c.roomW << "x" << c.roomH;
    if (c.roomW > 0 && c.want > 0.5) {
      EXPECT_LE(static_cast<int>(900 * k), c.roomW);
      EXPECT_LE(static_cast<int>(580 * k), c.roomH);
    }
  }
  EXPECT_EQ(centred(1280, 800, 900, 580), (spot{190, 110}));
  EXPECT_EQ(centred(900, 580, 900, 580), (spot{0, 0}));
  EXPECT_EQ(centred(800, 500, 900, 580), (spot{0, 0}));
}

// Runs the window of a fresh record on `x` while `look` looks at it from another thread; the
// window closes when `look` returns. `look` gets the record and the X window.
void withWindow(testing_support::xServer& x, const std::function<void(App&, unsigned long)>& look) {
  testing_support::setEnv("SDL_VIDEODRIVER", nullptr);
  testing_support::setEnv("DISPLAY", x.display().c_str());
  auto made = newApp(false);
  ASSERT_TRUE(made) << made.error().text();
  App& app = **made;
  std::thread observer([&] {
    unsigned long w = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!w && std::chrono::steady_clock::now() < until) {
      w = testing_support::windowOfProcess(x.display(), ::getpid());
      std::this_thread::sleep_for(20ms);
    }
    if (w) look(app, w);
    app.ui([&] { app.quitting = true; });
  });
  EXPECT_EQ(runWindow(app), 0);
  observer.join();
  testing_support::setEnv("DISPLAY", nullptr);
  testing_support::setEnv("SDL_VIDEODRIVER", "dummy");
}

// Waits until `ok` holds, a generous time at most.
bool waitFor(const std::function<bool()>& ok) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    if (ok()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// What the UI thread sees of the record, read in one of its ticks.
template <class T>
T onUiThread(App& app, const std::function<T()>& read) {
  std::atomic<bool> done{false};
  T got{};
  app.ui([&] {
    got = read();
    done = true;
  });
  waitFor([&] { return done.load(); });
  return got;
}

// Xft.dpi 192 asks for 1800 × 1160 pixels, more than a 1600 × 1000 screen has: the window takes
// the largest scale at which it fits.
TEST(Window, AtADensityTooLargeForTheScreenTheWindowFitsIt) {
  testing_support::xServer x(1600, 1000, 192);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  testing_support::windowPlace seen;
  double k = 0;
  withWindow(x, [&](App& app, unsigned long w) {
    // Made at the layout's 900 × 580, the window grows to the size of its scale.
    waitFor([&] {
      return testing_support::placeOf(x.display(), w, seen) && seen.shown && seen.w > 900;
    });
    k = onUiThread<double>(app, [&] { return app.k; });
  });
  EXPECT_GE(seen.x, 0);
  EXPECT_GE(seen.y, 0);
  EXPECT_LE(seen.x + seen.w, 1600);
  EXPECT_LE(seen.y + seen.h, 1000);
  EXPECT_GE(seen.h, 999);  // the largest scale that fits: the height fills the screen
  EXPECT_NEAR(k, 1000 / 580.0, 0.01);
}

// A window manager that maximises the window (it offers to, fixed size or not): the picture
// stays at its size, centred, the background colour around it, and the pointer acts on it
// where it shows.
TEST(Window, MadeLargerByTheWindowManagerItShowsThePictureCentred) {
  testing_support::xServer x(1280, 800);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  const testing_support::screenPixels want = testing_support::headlessPicture(1.0);
  ASSERT_FALSE(want.px.empty());
  ASSERT_TRUE(testing_support::warpPointer(x.display(), 2, 2));
  bool centred = false;
  std::uint32_t corner = 0, side = 0;
  std::pair<double, double> pointer;
  withWindow(x, [&](App& app, unsigned long w) {
    testing_support::windowPlace place;
    waitFor([&] { return testing_support::placeOf(x.display(), w, place) && place.shown; });
    testing_support::resizeWindow(x.display(), w, 1280, 800);
    centred = waitFor([&] {
      return testing_support::holdsAt(testing_support::grabScreen(x.display()), want, 190, 110);
    });
    const testing_support::screenPixels screen = testing_support::grabScreen(x.display());
    corner = screen.at(1279, 799);
    side = screen.at(100, 400);
    // The pointer over the picture's point (300, 200).
    testing_support::warpPointer(x.display(), 190 + 300, 110 + 200);
    waitFor([&] {
      pointer = onUiThread<std::pair<double, double>>(app, [&] {
        return std::pair<double, double>{app.in.px, app.in.py};
      });
      return pointer.first > 0;
    });
  });
  EXPECT_TRUE(centred) << "the picture is not in the middle of the larger window";
  const std::uint32_t background = (bg.r << 16) | (bg.g << 8) | bg.b;
  EXPECT_EQ(corner, background);
  EXPECT_EQ(side, background);
  EXPECT_EQ(pointer, (std::pair<double, double>{300, 200}));
}

}  // namespace
