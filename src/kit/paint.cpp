// A frame's commands replayed with Cairo at the device scale `k`, and the areas where two
// frames differ, so that only those are painted and shown.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "kit/drawing.h"
#include "kit/font.h"

namespace trellic {

namespace {

// Anti-aliasing and hinting may colour a pixel or two beyond a shape's exact outline.
constexpr double kBleed = 2;
// Cairo gives the pixel column where a clip or an image's edge cuts an anti-aliased shape a
// slightly different shade than a whole repaint would; an area is therefore painted into an
// image this much larger on every side, and only its inside is copied.
constexpr int kSeam = 2;
// Areas further apart than this (in device pixels of extra area) are painted apart; beyond
// kMaxAreas they become one.
constexpr long kJoinSlack = 48L * 48L;
constexpr size_t kMaxAreas = 8;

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

// The outline of a box of layout units with corners of radius `d`, as a closed sub-path in
// device pixels: a quarter circle at each corner, joined by the straight edges.
void roundedPath(cairo_t* cr, double k, double x, double y, double w, double h, double d) {
  constexpr double quarter = std::numbers::pi / 2;
  const double rad = narrow(d * k);
  cairo_new_sub_path(cr);
  cairo_arc(cr, narrow((x + w - d) * k), narrow((y + d) * k), rad, -quarter, 0);
  cairo_arc(cr, narrow((x + w - d) * k), narrow((y + h - d) * k), rad, 0, quarter);
  cairo_arc(cr, narrow((x + d) * k), narrow((y + h - d) * k), rad, quarter, 2 * quarter);
  cairo_arc(cr, narrow((x + d) * k), narrow((y + d) * k), rad, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

void paintRect(cairo_t* cr, double k, const drawCmd& c) {
  cairo_rectangle(cr, narrow(c.x * k), narrow(c.y * k), narrow(c.w * k), narrow(c.h * k));
  setColor(cr, c.c);
  cairo_fill(cr);
}

void paintRound(cairo_t* cr, double k, const drawCmd& c) {
  double x = c.x, y = c.y, w = c.w, h = c.h;
  // A flipped box is the same box.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  const double d = std::max(0.0, std::min({c.r, h / 2, w / 2}));
  // The union of a cross that covers all but the corners and a circle in each corner is the
  // outline below; filled as one shape it needs one pass and no seams get blended twice.
  const double x0 = narrow(x * k), y0 = narrow(y * k), x1 = narrow((x + w) * k),
               y1 = narrow((y + h) * k), rad = narrow(d * k);
  if (rad > 0) {
    roundedPath(cr, k, x, y, w, h, d);
  } else {
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  }
  setColor(cr, c.c);
  cairo_fill(cr);
}

void paintDot(cairo_t* cr, double k, const drawCmd& c) {
  circlePath(cr, narrow(c.x * k), narrow(c.y * k), narrow(c.r * k));
  setColor(cr, c.c);
  cairo_fill(cr);
}

void paintLine(cairo_t* cr, double k, const drawCmd& c) {
  cairo_move_to(cr, narrow(c.x * k), narrow(c.y * k));
  cairo_line_to(cr, narrow(c.w * k), narrow(c.h * k));
  cairo_set_line_width(cr, narrow(c.r * k));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  setColor(cr, c.c);
  cairo_stroke(cr);
}

// The outline of a rounded rectangle, the stroke `size` wide and centred on the edge.
void paintRing(cairo_t* cr, double k, const drawCmd& c) {
  const double x = c.x, y = c.y, wd = c.w, h = c.h;
  const double d = std::max(0.0, std::min({c.r, h / 2, wd / 2}));
  roundedPath(cr, k, x, y, wd, h, d);
  cairo_set_line_width(cr, narrow(c.size * k));
  setColor(cr, c.c);
  cairo_stroke(cr);
}

// A clip's rectangle in whole device pixels: each edge scaled and cut.
irect clipArea(double k, const drawCmd& c) {
  auto device = [k](double v) { return static_cast<int>(std::trunc(v * k)); };
  return {device(c.x), device(c.y), device(c.x + c.w), device(c.y + c.h)};
}

void paintText(drawing& d, cairo_t* cr, const drawCmd& c) {
  face& f = d.getFace(c.size, c.font);
  setColor(cr, c.c);
  // Every line starts at the same height: callers break text with `wrap` and place each line.
  eachLine(c.s, [&](std::string_view line) { f.draw(cr, line, c.x * d.k, c.y * d.k + f.ascent); });
}

void paintOne(drawing& d, cairo_t* cr, const drawCmd& c) {
  switch (c.k) {
    case drawCmd::Text:
      paintText(d, cr, c);
      break;
    case drawCmd::Rect:
      paintRect(cr, d.k, c);
      break;
    case drawCmd::Round:
      paintRound(cr, d.k, c);
      break;
    case drawCmd::Dot:
      paintDot(cr, d.k, c);
      break;
    case drawCmd::Line:
      paintLine(cr, d.k, c);
      break;
    case drawCmd::Ring:
      paintRing(cr, d.k, c);
      break;
    case drawCmd::Clip: {
      const irect a = clipArea(d.k, c);
      cairo_save(cr);
      cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
      cairo_clip(cr);
      break;
    }
    case drawCmd::Unclip:
      cairo_restore(cr);
      break;
    case drawCmd::Button:
    case drawCmd::Card:
      break;
  }
}

// A box in device pixels; empty when it holds no pixel.
struct box {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

box ordered(double x0, double y0, double x1, double y1) {
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

box joined(const box& a, const box& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

box within(const box& a, const box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

box textInk(drawing& d, const drawCmd& c) {
  face& f = d.getFace(c.size, c.font);
  const double ox = c.x * d.k, oy = c.y * d.k + f.ascent;
  box all;
  eachLine(c.s, [&](std::string_view line) {
    const inkBox ink = f.ink(line);
    if (!ink.empty()) all = joined(all, {ox + ink.x0, oy + ink.y0, ox + ink.x1, oy + ink.y1});
  });
  return all;
}

// Where a command may leave paint, before any clip; marks cover their shapes.
box reach(drawing& d, const drawCmd& c) {
  const double k = d.k;
  switch (c.k) {
    case drawCmd::Text:
      return textInk(d, c);
    case drawCmd::Rect:
    case drawCmd::Round:
    case drawCmd::Button:
    case drawCmd::Card:
      return ordered(c.x * k, c.y * k, (c.x + c.w) * k, (c.y + c.h) * k);
    case drawCmd::Dot:
      return {(c.x - c.r) * k, (c.y - c.r) * k, (c.x + c.r) * k, (c.y + c.r) * k};
    case drawCmd::Line: {
      const box b = ordered(c.x * k, c.y * k, c.w * k, c.h * k);
      const double half = c.r * k / 2;
      return {b.x0 - half, b.y0 - half, b.x1 + half, b.y1 + half};
    }
    case drawCmd::Ring: {
      const box b = ordered(c.x * k, c.y * k, (c.x + c.w) * k, (c.y + c.h) * k);
      const double half = c.size * k / 2;
      return {b.x0 - half, b.y0 - half, b.x1 + half, b.y1 + half};
    }
    case drawCmd::Clip: {
      const irect a = clipArea(k, c);
      return {double(a.x0), double(a.y0), double(a.x1), double(a.y1)};
    }
    case drawCmd::Unclip:
      break;
  }
  return {};
}

irect pixelsOf(const box& b, int w, int h) {
  if (b.empty()) return {};
  irect r{static_cast<int>(std::max(0.0, std::floor(b.x0 - kBleed))),
          static_cast<int>(std::max(0.0, std::floor(b.y0 - kBleed))),
          static_cast<int>(std::min<double>(w, std::ceil(b.x1 + kBleed))),
          static_cast<int>(std::min<double>(h, std::ceil(b.y1 + kBleed)))};
  return r.empty() ? irect{} : r;
}

// Adds the pixels that the commands [from, to) of `list` may paint, each cut to the clips
// around it.
void collect(drawing& d, const drawList& list, size_t from, size_t to, int w, int h,
             std::vector<irect>& out) {
  std::vector<box> clips{{0, 0, double(w), double(h)}};
  for (size_t i = 0; i < to; ++i) {
    const drawCmd& c = list[i];
    if (i >= from) {
      if (irect r = pixelsOf(within(reach(d, c), clips.back()), w, h); !r.empty()) {
        out.push_back(r);
      }
    }
    if (c.k == drawCmd::Clip) clips.push_back(within(reach(d, c), clips.back()));
    if (c.k == drawCmd::Unclip && clips.size() > 1) clips.pop_back();
  }
}

long area(const irect& r) {
  return r.empty() ? 0 : long(r.x1 - r.x0) * (r.y1 - r.y0);
}

irect hull(const irect& a, const irect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool meet(const irect& a, const irect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Rectangles that overlap, or that cost little more painted as one, become one.
std::vector<irect> merged(const std::vector<irect>& boxes) {
  std::vector<irect> out;
  for (const irect& b : boxes) {
    irect cur = b;
    for (bool again = true; again;) {
      again = false;
      for (size_t i = 0; i < out.size(); ++i) {
        if (meet(out[i], cur) || area(hull(out[i], cur)) <= area(out[i]) + area(cur) + kJoinSlack) {
          cur = hull(out[i], cur);
          out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
          again = true;
          break;
        }
      }
    }
    out.push_back(cur);
  }
  if (out.size() > kMaxAreas) {
    irect all = out.front();
    for (const irect& r : out) all = hull(all, r);
    out = {all};
  }
  return out;
}

struct cairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct surfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The whole list from the background up, onto `dst` whose top-left pixel is the device pixel
// (x, y).
void paintAt(drawing& d, cairo_surface_t* dst, const drawList& list, int x, int y) {
  std::unique_ptr<cairo_t, cairoDestroy> owner(cairo_create(dst));
  cairo_t* cr = owner.get();
  cairo_translate(cr, -x, -y);
  setColor(cr, bg);
  cairo_paint(cr);
  for (const drawCmd& c : list) paintOne(d, cr, c);
}

// Copies the device-pixel area `a` of `from`, whose top-left pixel is (x, y), into `dst`.
void copyArea(cairo_surface_t* from, int x, int y, cairo_surface_t* dst, const irect& a) {
  cairo_surface_flush(from);
  cairo_surface_flush(dst);
  const int fromStride = cairo_image_surface_get_stride(from);
  const int dstStride = cairo_image_surface_get_stride(dst);
  const unsigned char* src = cairo_image_surface_get_data(from);
  unsigned char* out = cairo_image_surface_get_data(dst);
  const size_t bytes = static_cast<size_t>(a.x1 - a.x0) * 4;
  for (int row = a.y0; row < a.y1; ++row) {
    std::memcpy(out + static_cast<ptrdiff_t>(row) * dstStride + a.x0 * 4,
                src + static_cast<ptrdiff_t>(row - y) * fromStride + (a.x0 - x) * 4, bytes);
  }
  cairo_surface_mark_dirty_rectangle(dst, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
}

}  // namespace

std::vector<irect> drawing::changedAreas(const drawList& before, const drawList& after, int w,
                                         int h) {
  if (before == after) return {};
  // Only the commands between the longest equal head and the longest equal tail can differ.
  const size_t was = before.size(), is = after.size();
  size_t head = 0;
  while (head < was && head < is && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < was - head && tail < is - head && before[was - 1 - tail] == after[is - 1 - tail])
    ++tail;
  std::vector<irect> boxes;
  collect(*this, before, head, was - tail, w, h, boxes);
  collect(*this, after, head, is - tail, w, h, boxes);
  return merged(boxes);
}

void drawing::paint(cairo_surface_t* dst, const drawList& list, const std::vector<irect>* areas) {
  if (!areas) {
    paintAt(*this, dst, list, 0, 0);
    return;
  }
  const cairo_format_t format = cairo_image_surface_get_format(dst);
  for (const irect& a : *areas) {
    if (a.empty()) continue;
    const int x = a.x0 - kSeam, y = a.y0 - kSeam;
    std::unique_ptr<cairo_surface_t, surfaceDestroy> part(
        cairo_image_surface_create(format, a.x1 - a.x0 + 2 * kSeam, a.y1 - a.y0 + 2 * kSeam));
    if (cairo_surface_status(part.get()) != CAIRO_STATUS_SUCCESS) {
      // Out of memory for the small image: the whole surface needs none.
      paintAt(*this, dst, list, 0, 0);
      return;
    }
    paintAt(*this, part.get(), list, x, y);
    copyArea(part.get(), x, y, dst, a);
  }
}

}  // namespace trellic
