#pragma once
// A record with its fonts, the kit's calls recorded into a list of its own, and an image of the
// layout's size at scale k that the list is painted into before any pixel is looked at: what
// the window host gives Draw, without a window.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/app.h"

namespace kit_testing {

using trellic::color;

struct canvas {
  explicit canvas(double scale = 1.0) {
    EXPECT_TRUE(trellic::loadFonts(app).ok());
    const auto [w, h] = app.Layout(900, 580, scale);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    clear();
  }
  ~canvas() { cairo_surface_destroy(surface); }
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  void clear() { app.paint(surface, {}); }

  // Paints the commands recorded into `dst` since the last look, from the background up; an
  // empty list leaves the image as it is (a test may have painted it through Draw).
  void flush() {
    if (dst.empty() || dst == painted) return;
    app.paint(surface, dst);
    painted = dst;
  }

  // The pixel at device position (x, y), alpha included (the image is opaque where painted).
  color at(int x, int y) {
    flush();
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const auto px = reinterpret_cast<const std::uint32_t*>(row)[x];
    return {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
            static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(px >> 24)};
  }

  // The pointer at device position (x, y).
  void pointAt(double x, double y) {
    app.in.px = x;
    app.in.py = y;
  }

  trellic::App app;
  trellic::drawList dst;
  cairo_surface_t* surface = nullptr;

 private:
  trellic::drawList painted;
};

}  // namespace kit_testing

namespace trellic {
inline std::ostream& operator<<(std::ostream& o, const color& c) {
  return o << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
           << ")";
}
inline std::ostream& operator<<(std::ostream& o, const irect& r) {
  return o << "[" << r.x0 << "," << r.y0 << " - " << r.x1 << "," << r.y1 << ")";
}
}  // namespace trellic
