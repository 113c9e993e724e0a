#pragma once
// The text renderer: fonts parsed from bytes in memory with FreeType, shaped with HarfBuzz and
// drawn through Cairo's FreeType backend. A `face` is a font at one device pixel size; it keeps
// the runs it has shaped, so a screen that draws the same strings every frame shapes them once.
#include <cairo.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"

typedef struct hb_font_t hb_font_t;
typedef struct hb_face_t hb_face_t;

namespace trellic {

// A parsed font. The bytes must outlive it (the embedded fonts live for the whole program).
struct fontSrc {
  fontSrc(cairo_font_face_t* cairoFace, hb_face_t* hbFace);
  ~fontSrc();
  fontSrc(const fontSrc&) = delete;
  fontSrc& operator=(const fontSrc&) = delete;

  cairo_font_face_t* cairoFace;
  hb_face_t* hbFace;
};

// Parses a TrueType/OpenType font from memory; `name` only labels the error.
Result<std::unique_ptr<fontSrc>> parseFont(const unsigned char* bytes, std::size_t n,
                                           const std::string& name);

// Where a line's glyphs leave ink, in device pixels from its origin on the baseline.
struct inkBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

// One shaped line: glyphs placed in device pixels from the line's origin on the baseline, and
// the advance of the whole line. Its ink is measured when first asked for: most runs are only
// measured for their width.
struct shapedRun {
  std::vector<cairo_glyph_t> glyphs;
  double advance = 0;
  std::optional<inkBox> ink;
  std::chrono::steady_clock::time_point lastUse;
};

// A font at one pixel size (device pixels).
struct face {
  face(const fontSrc& src, double pixels, double size);
  ~face();
  face(const face&) = delete;
  face& operator=(const face&) = delete;

  // The size in layout units of the request that created this face.
  double size;
  // The pixel size it renders at.
  double pixels;
  // Distance from the top of the line box to the baseline, in device pixels.
  double ascent = 0;

  // The shaped form of a line without line feeds, from the cache or freshly shaped.
  const shapedRun& shape(std::string_view line);
  // Draws a line with its baseline origin at device position (x, y) in the current source.
  void draw(cairo_t* cr, std::string_view line, double x, double y);
  // The ink of a line without line feeds, from its baseline origin.
  inkBox ink(std::string_view line);
  // Runs kept in the cache (tests).
  std::size_t cached() const { return runs_.size(); }

 private:
  shapedRun& run(std::string_view line);
  void dropStale(std::chrono::steady_clock::time_point now);

  cairo_scaled_font_t* scaled_ = nullptr;
  hb_font_t* hb_ = nullptr;
  struct textHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, shapedRun, textHash, std::equal_to<>> runs_;
  std::chrono::steady_clock::time_point lastSweep_{};
  std::vector<cairo_glyph_t> placed_;  // scratch: a run moved to where it is drawn
};

// Calls `f` with each line of `s` between line feeds.
template <class F>
void eachLine(std::string_view s, F&& f) {
  for (;;) {
    const auto nl = s.find('\n');
    f(s.substr(0, nl));
    if (nl == std::string_view::npos) return;
    s.remove_prefix(nl + 1);
  }
}

}  // namespace trellic
