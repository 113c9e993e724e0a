// Fonts, faces and shaped runs, and the two text operations that touch pixels or advances:
// `text` and `width`. Layout code (`wrap`, `fit`) sits on top of `width` in text.cpp.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cmath>
#include <stdexcept>

#include "base/embedded.h"
#include "kit/cairo_start.h"
#include "kit/drawing.h"
#include "kit/font.h"

namespace trellic {

namespace {

// Runs are dropped when no frame has used them for this long; the sweep runs at most this often.
constexpr auto kRunIdle = std::chrono::seconds(10);
constexpr auto kSweepEvery = std::chrono::seconds(2);

// FreeType handles that Cairo's font face keeps alive until it lets go of the face.
struct ftHandles {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
};

cairo_user_data_key_t ftHandlesKey;

void releaseFt(void* p) {
  auto* h = static_cast<ftHandles*>(p);
  if (h->face) FT_Done_Face(h->face);
  if (h->lib) FT_Done_FreeType(h->lib);
  delete h;
}

Result<cairo_font_face_t*> cairoFaceOf(const unsigned char* bytes, std::size_t n,
                                       const std::string& name) {
  auto* h = new ftHandles;
  if (FT_Error e = FT_Init_FreeType(&h->lib)) {
    releaseFt(h);
    return Error("font " + name + ": FreeType could not start (error " + std::to_string(e) + ")");
  }
  if (FT_Error e = FT_New_Memory_Face(h->lib, bytes, static_cast<FT_Long>(n), 0, &h->face)) {
    releaseFt(h);
    return Error("font " + name + ": not a font FreeType can read (error " + std::to_string(e) +
                 ")");
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(h->face, 0);
  if (cairo_font_face_set_user_data(cf, &ftHandlesKey, h, releaseFt) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    releaseFt(h);
    return Error("font " + name + ": out of memory");
  }
  return cf;
}

}  // namespace

fontSrc::fontSrc(cairo_font_face_t* cf, hb_face_t* hf) : cairoFace(cf), hbFace(hf) {}

fontSrc::~fontSrc() {
  hb_face_destroy(hbFace);
  cairo_font_face_destroy(cairoFace);
}

Result<std::unique_ptr<fontSrc>> parseFont(const unsigned char* bytes, std::size_t n,
                                           const std::string& name) {
  auto cf = cairoFaceOf(bytes, n, name);
  if (!cf) return cf.error();
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(n),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* hf = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  auto src = std::make_unique<fontSrc>(*cf, hf);
  if (hb_face_get_glyph_count(hf) == 0) return Error("font " + name + ": no glyphs");
  return src;
}

face::face(const fontSrc& src, double px, double sz) : size(sz), pixels(px) {
  cairo_matrix_t fontMatrix, ctm;
  cairo_matrix_init_scale(&fontMatrix, px, px);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opts = cairo_font_options_create();
  // Pen positions come from HarfBuzz, so Cairo's metrics must not be snapped to pixels.
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  scaled_ = cairo_scaled_font_create(src.cairoFace, &fontMatrix, &ctm, opts);
  cairo_font_options_destroy(opts);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(scaled_, &fe);
  ascent = fe.ascent;

  hb_ = hb_font_create(src.hbFace);
  const int scale = static_cast<int>(std::lround(px * 64));
  hb_font_set_scale(hb_, scale, scale);
}

face::~face() {
  hb_font_destroy(hb_);
  cairo_scaled_font_destroy(scaled_);
}

const shapedRun& face::shape(std::string_view line) {
  return run(line);
}

shapedRun& face::run(std::string_view line) {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSweep_ >= kSweepEvery) dropStale(now);
  if (auto it = runs_.find(line); it != runs_.end()) {
    it->second.lastUse = now;
    return it->second;
  }
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, line.data(), static_cast<int>(line.size()), 0,
                     static_cast<int>(line.size()));
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb_, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  shapedRun fresh;
  fresh.glyphs.reserve(n);
  double pen = 0;
  for (unsigned i = 0; i < n; ++i) {
    fresh.glyphs.push_back(
        {info[i].codepoint, pen + pos[i].x_offset / 64.0, -pos[i].y_offset / 64.0});
    pen += pos[i].x_advance / 64.0;
  }
  hb_buffer_destroy(buf);
  fresh.advance = pen;
  fresh.lastUse = now;
  return runs_.emplace(std::string(line), std::move(fresh)).first->second;
}

void face::dropStale(std::chrono::steady_clock::time_point now) {
  lastSweep_ = now;
  std::erase_if(runs_, [&](const auto& kv) { return now - kv.second.lastUse > kRunIdle; });
}

inkBox face::ink(std::string_view line) {
  shapedRun& r = run(line);
  if (!r.ink) {
    inkBox box;
    if (!r.glyphs.empty()) {
      cairo_text_extents_t e;
      cairo_scaled_font_glyph_extents(scaled_, r.glyphs.data(), static_cast<int>(r.glyphs.size()),
                                      &e);
      box = {e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height};
    }
    r.ink = box;
  }
  return *r.ink;
}

void face::draw(cairo_t* cr, std::string_view line, double x, double y) {
  const shapedRun& run = shape(line);
  if (run.glyphs.empty()) return;
  placed_.assign(run.glyphs.begin(), run.glyphs.end());
  for (auto& g : placed_) {
    g.x += x;
    g.y += y;
  }
  cairo_set_scaled_font(cr, scaled_);
  cairo_show_glyphs(cr, placed_.data(), static_cast<int>(placed_.size()));
}

Status loadFonts(drawing& d) {
  const struct {
    const unsigned char* bytes;
    std::size_t n;
    const char* name;
  } fonts[3] = {{embedded_font_regular, embedded_font_regular_size, "regular"},
                {embedded_font_bold, embedded_font_bold_size, "bold"},
                {embedded_font_mono, embedded_font_mono_size, "monospace"}};
  startCairo();
  for (int i = 0; i < 3; ++i) {
    auto src = parseFont(fonts[i].bytes, fonts[i].n, fonts[i].name);
    if (!src) return src.error();
    d.srcs[i] = std::move(*src);
  }
  return {};
}

face& drawing::getFace(double size, int kind) {
  const std::pair<int, int> key{static_cast<int>(std::trunc(4 * k * size)), kind};
  if (auto it = faces.find(key); it != faces.end()) return *it->second;
  if (kind < 0 || kind >= static_cast<int>(srcs.size()) || !srcs[kind])
    throw std::logic_error("no font of kind " + std::to_string(kind));
  auto f = std::make_unique<face>(*srcs[kind], k * size, size);
  return *faces.emplace(key, std::move(f)).first->second;
}

void drawing::text(drawList& dst, const std::string& s, double x, double y, double size, int kind,
                   color c) {
  dst.push_back({.k = drawCmd::Text, .s = s, .x = x, .y = y, .size = size, .font = kind, .c = c});
}

double drawing::width(const std::string& s, double size, int kind) {
  face& f = getFace(size, kind);
  double widest = 0;
  eachLine(s, [&](std::string_view line) { widest = std::max(widest, f.shape(line).advance); });
  return widest / k;
}

}  // namespace trellic
