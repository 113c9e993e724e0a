#pragma once
// A record with its fonts, drawing at scale k into an image of the layout's size, and a look at
// the image's pixels: what the window host gives Draw, without a window.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/app.h"

namespace kit_testing {

using trellic::color;

struct canvas {
  explicit canvas(double scale = 1.0) {
    EXPECT_TRUE(trellic::loadFonts(app).ok());
    const auto [w, h] = app.Layout(900, 580, scale);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr = cairo_create(surface);
    clear();
  }
  ~canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  void clear() {
    cairo_set_source_rgb(cr, trellic::bg.r / 255.0, trellic::bg.g / 255.0, trellic::bg.b / 255.0);
    cairo_paint(cr);
  }

  // The pixel at device position (x, y), alpha included (the image is opaque where painted).
  color at(int x, int y) {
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
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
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
