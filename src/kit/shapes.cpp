// The palette, filled shapes, buttons and cards. Coordinates are layout units; each call
// appends its commands to the frame's list, which paint.cpp replays at the device scale `k`.
#include <algorithm>
#include <cmath>

#include "kit/drawing.h"

namespace trellic {

// Each cast keeps the low eight bits, so 0x10131A gives red 0x10, green 0x13 and blue 0x1A. Bits
// above the lowest 24 are dropped and the result is opaque.
color rgb(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v), 255};
}

// The sum is an int, so it can pass 255 before it is clamped: 0xF0 + 24 = 264 becomes 255. A
// negative `d` darkens; the alpha of `c` is not kept.
color lighten(color c, int d) {
  auto up = [d](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + d, 0, 255)); };
  return {up(c.r), up(c.g), up(c.b), 255};
}

// These are set by calls to rgb, so code that runs during another file's static initialisation
// must not count on them.
const color bg = rgb(0x10131A);
const color panel = rgb(0x1A1F2B);
const color edge = rgb(0x2A3142);
const color ink = rgb(0xE8EAF0);
const color dim = rgb(0x9AA3B5);
const color good = rgb(0x4CC38A);
const color warn = rgb(0xE5B450);
const color bad = rgb(0xFF6B6B);

namespace {

constexpr color white{255, 255, 255, 255};

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

// Truncates both edges rather than the size: x = 10.6 and w = 20.6 give 10 to 31, where a
// truncated width would end at 30. A negative size is turned round by the swaps.
irect targetArea(double x, double y, double w, double h, const irect& clip) {
  irect a{truncInt(x), truncInt(y), truncInt(x + w), truncInt(y + h)};
  if (a.x0 > a.x1) std::swap(a.x0, a.x1);
  if (a.y0 > a.y1) std::swap(a.y0, a.y1);
  // An empty clip means no clipping, so an area that misses a real clip has to come back as an
  // empty irect instead.
  if (clip.empty()) return a;
  irect c{std::max(a.x0, clip.x0), std::max(a.y0, clip.y0), std::min(a.x1, clip.x1),
          std::min(a.y1, clip.y1)};
  return c.empty() ? irect{} : c;
}

}  // namespace

// Truncates before and after the division, which puts the pointer in the whole layout units
// targetArea uses: 101 at k = 1.5 gives 67. `k` must not be zero.
point layoutPointer(const input& in, double k) {
  return {truncInt(truncInt(in.px) / k), truncInt(truncInt(in.py) / k)};
}

void drawing::rect(drawList& dst, double x, double y, double w, double h, color c) {
  dst.push_back({.k = drawCmd::Rect, .s = {}, .x = x, .y = y, .w = w, .h = h, .c = c});
}

void drawing::round(drawList& dst, double x, double y, double w, double h, double r, color c) {
  dst.push_back({.k = drawCmd::Round, .s = {}, .x = x, .y = y, .w = w, .h = h, .r = r, .c = c});
}

void drawing::dot(drawList& dst, double x, double y, color c) {
  dst.push_back({.k = drawCmd::Dot, .s = {}, .x = x, .y = y, .r = 5, .c = c});
}

// A line has no box, so the command's `w` and `h` carry the end point and `r` carries the width.
void drawing::line(drawList& dst, double x0, double y0, double x1, double y1, double w, color c) {
  dst.push_back({.k = drawCmd::Line, .s = {}, .x = x0, .y = y0, .w = x1, .h = y1, .r = w, .c = c});
}

// Only appends a command. The `clip` that button cuts its hit area with is not changed here.
void drawing::clipTo(drawList& dst, double x, double y, double w, double h) {
  dst.push_back({.k = drawCmd::Clip, .s = {}, .x = x, .y = y, .w = w, .h = h});
}

void drawing::unclip(drawList& dst) {
  dst.push_back({.k = drawCmd::Unclip, .s = {}});
}

void drawing::ring(drawList& dst, double x, double y, double wd, double h, double r, double w,
                   color c) {
  // `r` is already taken, so the parameter `w` travels in `size`.
  dst.push_back(
      {.k = drawCmd::Ring, .s = {}, .x = x, .y = y, .w = wd, .h = h, .r = r, .size = w, .c = c});
}

// Appends a Button command that describes the control, then the fill and the text that show it,
// and last registers the hit area with its callback.
void drawing::button(drawList& dst, double x, double y, double w, double h,
                     const std::string& label, bool primary, bool on, std::function<void()> fn) {
  const color base = primary ? accent : edge;
  color labelColor = primary ? white : ink;
  const irect area = targetArea(x, y, w, h, clip);
  const point at = layoutPointer(in, k);
  color fill = base;
  // Tested before the pointer, so a disabled button neither lightens nor sets `hover`.
  if (!on) {
    fill = panel;
    labelColor = dim;
  } else if (area.contains(at.x, at.y)) {
    hover = true;
    fill = lighten(base, 24);
  }
  const double size = h >= 50 ? 18 : 15;
  const int kind = primary ? 1 : 0;
  // Taken before the push, so it is the index of the Button command itself and not of the shapes
  // that follow.
  const size_t cmdAt = dst.size();
  dst.push_back({.k = drawCmd::Button,
                 .s = label,
                 .x = x,
                 .y = y,
                 .w = w,
                 .h = h,
                 .size = size,
                 .font = kind,
                 .c = fill,
                 .primary = primary,
                 .on = on});
  round(dst, x, y, w, h, 8, fill);
  // A label from outside (a file's name, a tag) may be wider than its button: it is cut to fit,
  // with a margin on either side.
  constexpr double margin = 8;
  std::string shown = label;
  if (width(shown, size, kind) > w - 2 * margin) shown = fit(label, size, kind, w - 2 * margin);
  // Measured again because fit may have shortened the text, and centring needs the final width.
  const double tw = width(shown, size, kind);
  // Centred on the assumption that a line box is 1.25 × size high.
  text(dst, shown, x + (w - tw) / 2, y + (h - 1.25 * size) / 2, size, kind, labelColor);
  // A disabled or fully clipped button gets no hit, and its callback is dropped. The hit keeps the
  // full label, not the cut one.
  if (on && !area.empty()) {
    nextHits.push_back({.r = area, .fn = std::move(fn), .name = label, .at = cmdAt});
  }
}

// The column is fixed: x runs from 36 to 864, and the label starts 20 units inside the left edge.
void drawing::card(drawList& dst, double y, double h, const std::string& label) {
  dst.push_back({.k = drawCmd::Card, .s = label, .x = 36, .y = y, .w = 828, .h = h, .c = panel});
  round(dst, 36, y, 828, h, 10, panel);
  text(dst, label, 56, y + 16, 12, 1, dim);
}

}  // namespace trellic
