/*
 * Renders one frame of a new record in memory and searches a larger pixel grid for an exact copy
 * of it. The search tries positions row by row, using the picture's top row as a cheap filter
 * before the full comparison.
 */
#include "pictures.h"

#include <cairo.h>

#include "app/app.h"

namespace testing_support {

screenPixels headlessPicture(double k) {
  screenPixels out;
  auto made = trellic::newApp(false);
  if (!made) return out;
  trellic::App& app = **made;
  const auto [w, h] = app.Layout(900, 580, k);
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  app.Draw(img);
  // Finishes pending drawing before the pixels are read directly.
  cairo_surface_flush(img);
  out.w = w;
  out.h = h;
  const int stride = cairo_image_surface_get_stride(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  // The stride counts bytes and may include padding, so the row offset is added before the cast.
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    // RGB24 leaves the top byte undefined; unmasked, equal colours could differ.
    for (int x = 0; x < w; ++x) out.px.push_back(row[x] & 0xFFFFFFu);
  }
  cairo_surface_destroy(img);
  return out;
}

bool holdsAt(const screenPixels& screen, const screenPixels& pic, int x0, int y0) {
  if (x0 < 0 || y0 < 0 || x0 + pic.w > screen.w || y0 + pic.h > screen.h) return false;
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x)
      if (screen.at(x0 + x, y0 + y) != pic.at(x, y)) return false;
  return true;
}

// An empty picture matches at once, so callers must rule it out first.
bool holds(const screenPixels& screen, const screenPixels& pic) {
  for (int y = 0; y + pic.h <= screen.h; ++y) {
    for (int x = 0; x + pic.w <= screen.w; ++x) {
      bool rowMatches = true;
      for (int i = 0; i < pic.w && rowMatches; ++i)
        rowMatches = screen.at(x + i, y) == pic.at(i, 0);
      if (rowMatches && holdsAt(screen, pic, x, y)) return true;
    }
  }
  return false;
}

}  // namespace testing_support
