// The focus ring stands out: on every screen and around every target the keys reach, its drawn
// pixels have a contrast of at least 3:1 with the background just outside it, with the gap
// between it and the target, and with the target's own fill, hovered or not, at scale 1 and 2.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "frame.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

struct rgbPixel {
  int r = 0, g = 0, b = 0;
};

// The pixel at device (x, y) of the frame's image; the window is opaque.
rgbPixel pixelAt(const Frame& f, int x, int y) {
  cairo_surface_flush(f.surface);
  const unsigned char* row =
      cairo_image_surface_get_data(f.surface) +
      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(f.surface);
  std::uint32_t px = 0;
  std::memcpy(&px, row + 4 * x, 4);
  return {static_cast<int>(px >> 16 & 255), static_cast<int>(px >> 8 & 255),
          static_cast<int>(px & 255)};
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(rgbPixel p) {
  auto channel = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

double contrast(rgbPixel a, rgbPixel b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string show(rgbPixel p) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", p.r, p.g, p.b);
  return buf;
}

// A screen staged for the test.
struct scene {
  std::string name;
  std::function<void(App&)> stage;
};

std::string gameFolder() {
  const auto dir = testing_support::freshDir("game");
  testing_support::writeFile(dir / "GRELT.EXE", "");
  return pathText(dir);
}

std::vector<scene> scenes() {
  const std::string game = gameFolder();
  auto launchers = [](App& a, size_t n) {
    a.launchers.clear();
    for (size_t i = 0; i < n; ++i)
      a.launchers.push_back(joinPath(a.repoDir(), "Grelt " + std::to_string(i) + " (trellic).sh"));
  };
  return {
      {"start, found, with a release to announce",
       [game](App& a) {
         a.scr = scrStart;
         a.st.Game = game;
         a.found = "Found on this computer";
         mutexLock lock(a.mu);
         a.newTag = "v9.9.9";
         a.newURL = "https://example.org";
       }},
      {"start, not found",
       [](App& a) {
         a.scr = scrStart;
         a.m.Game.Get = "https://example.org/get";
       }},
      {"choose",
       [](App& a) {
         a.scr = scrChoose;
         a.st.Picked = std::vector<std::string>{"c0"};
       }},
      {"work",
       [](App& a) {
         a.scr = scrWork;
         a.details = true;
       }},
      {"done",
       [launchers](App& a) {
         a.scr = scrDone;
         launchers(a, 2);
       }},
      {"done, eight",
       [launchers](App& a) {
         a.scr = scrDone;
         launchers(a, 8);
       }},
      {"fail",
       [](App& a) {
         a.scr = scrFail;
         a.logPath = "x";
       }},
      {"picker",
       [](App& a) {
         a.games = std::vector<entry>{{"a/one", "One", "PC"}, {"a/two", "Two", "3DS"}};
         a.toPicker();
       }},
  };
}

// Checks the ring around the focused target of the last Draw against the pixels near it: the
// middle of its top side, one unit outside it, the gap inside it, and the target's fill.
void expectRingStandsOut(const Frame& f, const irect& r, const std::string& what) {
  const double k = f.app->k;
  // A target the keys reach but the window does not show is a fault of its own.
  ASSERT_TRUE(r.x0 >= 6 && r.y0 >= 6 && r.x1 <= 894 && r.y1 <= 574)
      << what << ": " << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1 << " is not in view";
  const int mid = static_cast<int>((r.x0 + r.x1) / 2.0 * k);
  auto row = [k](double y) { return static_cast<int>(std::floor(y * k)); };
  const rgbPixel ring = pixelAt(f, mid, static_cast<int>(std::floor((r.y0 - 3) * k - 0.5)));
  const rgbPixel outside = pixelAt(f, mid, row(r.y0 - 5.5));
  const rgbPixel gap = pixelAt(f, mid, row(r.y0 - 1.5));
  const rgbPixel fill = pixelAt(f, mid, row(r.y0 + 3));
  for (const auto& [name, near] :
       {std::pair{"outside", outside}, std::pair{"gap", gap}, std::pair{"the target", fill}}) {
    EXPECT_GE(contrast(ring, near), 3.0)
        << what << ": ring " << show(ring) << " against " << name << " " << show(near);
  }
}

TEST(FocusRing, StandsOutThreeToOneFromTheTargetAndTheBackgroundOnEveryScreen) {
  for (const double scale : {1.0, 2.0}) {
    for (const color accent : {rgb(0xAA0000), defaultAccent}) {
      for (const scene& s : scenes()) {
        Frame f(scale);
        f.app->m = sampleManifest(5);
        f.app->accent = accent;
        f.app->st.Root = pathText(testing_support::freshDir("root"));
        s.stage(*f.app);
        f.draw();
        const size_t targets = f.app->nextHits.size();
        ASSERT_GT(targets, 0u) << s.name;
        for (size_t i = 0; i < targets; ++i) {
          f.press(key::tab);
          const irect r = f.app->nextHits[static_cast<size_t>(f.app->focus)].r;
          const std::string what =
              s.name + ", target " + std::to_string(i) + " at scale " + std::to_string(scale);
          ASSERT_EQ(f.rings().size(), 1u) << what;
          expectRingStandsOut(f, r, what);
          // The pointer over it: the hovered fill.
          f.pointAt((r.x0 + r.x1) / 2.0, (r.y0 + r.y1) / 2.0);
          expectRingStandsOut(f, r, what + ", hovered");
          f.pointAt(-100, -100);
        }
      }
    }
  }
}

}  // namespace
