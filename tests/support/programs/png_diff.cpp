// Compares two pictures pixel by pixel:
//
//   trellic-test-png-diff A.png B.png TOLERANCE [X,Y,W,H ...]
//
// The difference of two pixels is the largest difference of their red, green, blue or alpha
// values (0 to 255). It prints the largest difference found, where, and how many pixels differ
// by more than TOLERANCE; it ends with status 0 when none does, 1 when some do or the sizes
// differ, 2 when a picture cannot be read. Pixels inside the rectangles given after the
// tolerance are left out (places where the two pictures may rightly differ).
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct surfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using surface = std::unique_ptr<cairo_surface_t, surfaceFree>;

struct rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Cairo keeps alpha-premultiplied pixels; the pictures compared here are opaque, where that
// changes nothing, and a translucent pixel's difference is still bounded by its channels.
surface load(const char* path) {
  surface s(cairo_image_surface_create_from_png(path));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s: %s\n", path, cairo_status_to_string(cairo_surface_status(s.get())));
    return nullptr;
  }
  return s;
}

std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* row =
      cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  std::uint32_t px;
  std::memcpy(&px, row + 4 * x, 4);
  return px;
}

int difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}

bool parseRect(const char* text, rect& r) {
  return std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s A.png B.png TOLERANCE [X,Y,W,H ...]\n", argv[0]);
    return 2;
  }
  const int tolerance = std::atoi(argv[3]);
  std::vector<rect> skipped;
  for (int i = 4; i < argc; ++i) {
    rect r;
    if (!parseRect(argv[i], r)) {
      std::fprintf(stderr, "not a rectangle X,Y,W,H: %s\n", argv[i]);
      return 2;
    }
    skipped.push_back(r);
  }
  surface a = load(argv[1]), b = load(argv[2]);
  if (!a || !b) return 2;
  const int w = cairo_image_surface_get_width(a.get()), h = cairo_image_surface_get_height(a.get());
  if (w != cairo_image_surface_get_width(b.get()) || h != cairo_image_surface_get_height(b.get())) {
    std::printf("sizes differ: %dx%d and %dx%d\n", w, h, cairo_image_surface_get_width(b.get()),
                cairo_image_surface_get_height(b.get()));
    return 1;
  }
  int most = 0, mostX = 0, mostY = 0;
  long over = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool skip = false;
      for (const rect& r : skipped) skip = skip || r.holds(x, y);
      if (skip) continue;
      const int d = difference(pixel(a.get(), x, y), pixel(b.get(), x, y));
      if (d > most) {
        most = d;
        mostX = x;
        mostY = y;
      }
      if (d > tolerance) ++over;
    }
  }
  std::printf("largest difference %d at (%d,%d); %ld pixels differ by more than %d\n", most, mostX,
              mostY, over, tolerance);
  return over == 0 ? 0 : 1;
}
