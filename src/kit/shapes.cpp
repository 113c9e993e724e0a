// The palette, filled shapes, buttons and cards. Coordinates are layout units; everything is
// drawn at the device scale `k`, anti-aliased.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/app.h"

namespace trellic {

color rgb(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v), 255};
}

color lighten(color c, int d) {
  auto up = [d](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + d, 0, 255)); };
  return {up(c.r), up(c.g), up(c.b), 255};
}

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

void setColor(cairo_t* cr, color c) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Device coordinates travel as 32-bit floats, as the shapes' vertices do.
double narrow(double v) {
  return static_cast<float>(v);
}

void circlePath(cairo_t* cr, double cx, double cy, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
}

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

// The pointer in layout units, as clicks see it.
std::pair<int, int> pointerCell(const input& in, double k) {
  return {truncInt(truncInt(in.px) / k), truncInt(truncInt(in.py) / k)};
}

irect targetArea(double x, double y, double w, double h, const irect& clip) {
  irect a{truncInt(x), truncInt(y), truncInt(x + w), truncInt(y + h)};
  if (a.x0 > a.x1) std::swap(a.x0, a.x1);
  if (a.y0 > a.y1) std::swap(a.y0, a.y1);
  if (clip.empty()) return a;
  irect c{std::max(a.x0, clip.x0), std::max(a.y0, clip.y0), std::min(a.x1, clip.x1),
          std::min(a.y1, clip.y1)};
  return c.empty() ? irect{} : c;
}

}  // namespace

void App::rect(cairo_t* dst, double x, double y, double w, double h, color c) {
  if (rec) rec->push_back({.k = drawOp::Rect, .s = {}, .x = x, .y = y, .w = w, .h = h, .c = c});
  cairo_rectangle(dst, narrow(x * k), narrow(y * k), narrow(w * k), narrow(h * k));
  setColor(dst, c);
  cairo_fill(dst);
}

void App::round(cairo_t* dst, double x, double y, double w, double h, double r, color c) {
  if (rec)
    rec->push_back({.k = drawOp::Round, .s = {}, .x = x, .y = y, .w = w, .h = h, .r = r, .c = c});
  // A flipped box is the same box.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  const double d = std::max(0.0, std::min({r, h / 2, w / 2}));
  // The union of a cross that covers all but the corners and a circle in each corner is the
  // outline below; filled as one shape it needs one pass and no seams get blended twice.
  const double x0 = narrow(x * k), y0 = narrow(y * k), x1 = narrow((x + w) * k),
               y1 = narrow((y + h) * k), rad = narrow(d * k);
  if (rad > 0) {
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(dst);
    cairo_arc(dst, narrow((x + w - d) * k), narrow((y + d) * k), rad, -quarter, 0);
    cairo_arc(dst, narrow((x + w - d) * k), narrow((y + h - d) * k), rad, 0, quarter);
    cairo_arc(dst, narrow((x + d) * k), narrow((y + h - d) * k), rad, quarter, 2 * quarter);
    cairo_arc(dst, narrow((x + d) * k), narrow((y + d) * k), rad, 2 * quarter, 3 * quarter);
    cairo_close_path(dst);
  } else {
    cairo_rectangle(dst, x0, y0, x1 - x0, y1 - y0);
  }
  setColor(dst, c);
  cairo_fill(dst);
}

void App::dot(cairo_t* dst, double x, double y, color c) {
  if (rec) rec->push_back({.k = drawOp::Dot, .s = {}, .x = x, .y = y, .r = 5, .c = c});
  circlePath(dst, narrow(x * k), narrow(y * k), narrow(5 * k));
  setColor(dst, c);
  cairo_fill(dst);
}

void App::line(cairo_t* dst, double x0, double y0, double x1, double y1, double w, color c) {
  if (rec)
    rec->push_back(
        {.k = drawOp::Line, .s = {}, .x = x0, .y = y0, .w = x1, .h = y1, .r = w, .c = c});
  cairo_move_to(dst, narrow(x0 * k), narrow(y0 * k));
  cairo_line_to(dst, narrow(x1 * k), narrow(y1 * k));
  cairo_set_line_width(dst, narrow(w * k));
  cairo_set_line_cap(dst, CAIRO_LINE_CAP_BUTT);
  setColor(dst, c);
  cairo_stroke(dst);
}

void App::ring(cairo_t* dst, double x, double y, double wd, double h, double r, double w, color c) {
  if (rec)
    rec->push_back(
        {.k = drawOp::Ring, .s = {}, .x = x, .y = y, .w = wd, .h = h, .r = r, .size = w, .c = c});
  const double d = std::max(0.0, std::min({r, h / 2, wd / 2}));
  constexpr double quarter = std::numbers::pi / 2;
  cairo_new_sub_path(dst);
  cairo_arc(dst, narrow((x + wd - d) * k), narrow((y + d) * k), narrow(d * k), -quarter, 0);
  cairo_arc(dst, narrow((x + wd - d) * k), narrow((y + h - d) * k), narrow(d * k), 0, quarter);
  cairo_arc(dst, narrow((x + d) * k), narrow((y + h - d) * k), narrow(d * k), quarter, 2 * quarter);
  cairo_arc(dst, narrow((x + d) * k), narrow((y + d) * k), narrow(d * k), 2 * quarter, 3 * quarter);
  cairo_close_path(dst);
  cairo_set_line_width(dst, narrow(w * k));
  setColor(dst, c);
  cairo_stroke(dst);
}

void App::button(cairo_t* dst, double x, double y, double w, double h, const std::string& label,
                 bool primary, bool on, std::function<void()> fn) {
  const color base = primary ? accent : edge;
  color labelColor = primary ? white : ink;
  const irect area = targetArea(x, y, w, h, clip);
  const auto [px, py] = pointerCell(in, k);
  color fill = base;
  if (!on) {
    fill = panel;
    labelColor = dim;
  } else if (area.contains(px, py)) {
    hover = true;
    fill = lighten(base, 24);
  }
  const double size = h >= 50 ? 18 : 15;
  const int kind = primary ? 1 : 0;
  if (rec)
    rec->push_back({.k = drawOp::Button,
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
  const double tw = width(label, size, kind);
  // Centred on the assumption that a line box is 1.25 × size high.
  text(dst, label, x + (w - tw) / 2, y + (h - 1.25 * size) / 2, size, kind, labelColor);
  if (on && !area.empty()) nextHits.push_back({area, std::move(fn)});
}

void App::card(cairo_t* dst, double y, double h, const std::string& label) {
  if (rec)
    rec->push_back({.k = drawOp::Card, .s = label, .x = 36, .y = y, .w = 828, .h = h, .c = panel});
  round(dst, 36, y, 828, h, 10, panel);
  text(dst, label, 56, y + 16, 12, 1, dim);
}

}  // namespace trellic
