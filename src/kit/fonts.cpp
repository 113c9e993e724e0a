// Fonts, faces and shaped runs, and the two text operations that touch pixels or advances:
// `text` and `width`. Layout code (`wrap`, `fit`) sits on top of `width` in text.cpp.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/embedded.h"
#include "base/utf8.h"
#include "kit/cairo_start.h"
#include "kit/drawing.h"
#include "kit/font.h"

namespace trellic {

namespace {

// Runs are dropped when no frame has used them for this long; the sweep runs at most this often.
constexpr auto kRunIdle = std::chrono::seconds(10);
// Sweeps are started by run() alone, so an idle run can outlive kRunIdle by this much, or by more
// while its face shapes nothing.
constexpr auto kSweepEvery = std::chrono::seconds(2);

// FreeType handles that Cairo's font face keeps alive until it lets go of the face, and the
// mapping of a font file whose bytes the face reads.
struct ftHandles {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  hb_blob_t* mapped = nullptr;
};

// Cairo tells user data apart by the address of the key, so its content is irrelevant.
cairo_user_data_key_t ftHandlesKey;

// Also cleans up after a half-finished cairoFaceOf, hence the null checks. The face goes before
// the library that made it, and the mapping goes last because the face reads from it.
void releaseFt(void* p) {
  auto* h = static_cast<ftHandles*>(p);
  if (h->face) FT_Done_Face(h->face);
  if (h->lib) FT_Done_FreeType(h->lib);
  hb_blob_destroy(h->mapped);
  delete h;
}

// A Cairo face over the font `index` of `bytes`; `mapped`, when given, holds the bytes and is
// released with the face.
Result<cairo_font_face_t*> cairoFaceOf(const unsigned char* bytes, std::size_t n, int index,
                                       const std::string& name, hb_blob_t* mapped = nullptr) {
  auto* h = new ftHandles;
  // Takes a reference of its own, so the caller still has to drop the one it holds, on success and
  // on failure alike.
  h->mapped = hb_blob_reference(mapped);
  if (FT_Error e = FT_Init_FreeType(&h->lib)) {
    releaseFt(h);
    return Error("font " + name + ": FreeType could not start (error " + std::to_string(e) + ")");
  }
  // FreeType reads from `bytes` for as long as the face lives and makes no copy, which is why the
  // mapping is tied to the handles.
  if (FT_Error e = FT_New_Memory_Face(h->lib, bytes, static_cast<FT_Long>(n), index, &h->face)) {
    releaseFt(h);
    return Error("font " + name + ": not a font FreeType can read (error " + std::to_string(e) +
                 ")");
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(h->face, 0);
  // Once this succeeds, Cairo calls releaseFt when the last reference to its face goes. If it
  // fails, the handles are still ours and are released by hand, after the Cairo face that points
  // at them.
  if (cairo_font_face_set_user_data(cf, &ftHandlesKey, h, releaseFt) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    releaseFt(h);
    return Error("font " + name + ": out of memory");
  }
  return cf;
}

// Lines whose stretches all come from the face's own font are shaped whole, as one piece.
bool allOwn(const std::vector<face::stretch>& parts) {
  // An empty list counts as own too, which covers both an empty line and a face without a
  // fallback.
  for (const auto& p : parts)
    if (p.font != -1) return false;
  return true;
}

// The kind sits in the two low bits, below the code point: U+4E00 with kind 2 gives 0x13800 | 2 =
// 0x13802.
std::uint64_t choiceKey(char32_t c, int kind) {
  return (static_cast<std::uint64_t>(c) << 2) | static_cast<std::uint64_t>(kind & 3);
}

}  // namespace

// Takes over the caller's references to both faces; the destructor drops them.
fontSrc::fontSrc(cairo_font_face_t* cf, hb_face_t* hf)
    : cairoFace(cf), hbFace(hf), probe_(hb_font_create(hf)) {}

fontSrc::~fontSrc() {
  hb_font_destroy(probe_);
  hb_face_destroy(hbFace);
  cairo_font_face_destroy(cairoFace);
}

bool fontSrc::covers(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is the font's "missing glyph" shape, so a character mapped to it counts as not
  // covered.
  return hb_font_get_nominal_glyph(probe_, c, &glyph) && glyph != 0;
}

Result<std::unique_ptr<fontSrc>> parseFont(const unsigned char* bytes, std::size_t n,
                                           const std::string& name) {
  auto cf = cairoFaceOf(bytes, n, 0, name);
  if (!cf) return cf.error();
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(n),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // The HarfBuzz face keeps its own reference to the blob, so the local one can go right after.
  hb_face_t* hf = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  auto src = std::make_unique<fontSrc>(*cf, hf);
  // HarfBuzz reports bytes it cannot use as a face without glyphs rather than as a failure, so
  // this is the check for it. `src` already owns both faces and frees them on this return.
  if (hb_face_get_glyph_count(hf) == 0) return Error("font " + name + ": no glyphs");
  return src;
}

Result<std::unique_ptr<fontSrc>> openFontFile(const fontFile& f) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.path.c_str());
  if (!blob) return Error("font " + f.path + ": cannot be read");
  unsigned n = 0;
  const char* bytes = hb_blob_get_data(blob, &n);
  // The blob ends up with two holders, the Cairo face and the HarfBuzz face below, and the file
  // stays mapped until both have let go.
  auto cf = cairoFaceOf(reinterpret_cast<const unsigned char*>(bytes), n, f.index, f.path, blob);
  if (!cf) {
    hb_blob_destroy(blob);
    return cf.error();
  }
  hb_face_t* hf = hb_face_create(blob, static_cast<unsigned>(f.index));
  hb_blob_destroy(blob);
  auto src = std::make_unique<fontSrc>(*cf, hf);
  if (hb_face_get_glyph_count(hf) == 0) return Error("font " + f.path + ": no glyphs");
  return src;
}

fontFallback::fontFallback(finder find) : find_(std::move(find)) {}

fontFallback::~fontFallback() = default;

// Gives the index of the font in `fonts_`, or -1. `files_` and `fonts_` grow together and never
// shrink, so an index stays valid; a file that failed keeps a null entry and is not tried again.
int fontFallback::open(const fontFile& f) {
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == f) return fonts_[i] ? static_cast<int>(i) : -1;
  auto src = openFontFile(f);
  files_.push_back(f);
  fonts_.push_back(src ? std::move(*src) : nullptr);
  return src ? static_cast<int>(fonts_.size() - 1) : -1;
}

int fontFallback::fontFor(char32_t c, int kind) {
  // Keeps `kind` within the bounds of `used_` and within the two bits it has in the key.
  if (kind < 0 || kind > 2) return -1;
  const std::uint64_t key = choiceKey(c, kind);
  if (auto it = chosen_.find(key); it != chosen_.end()) return it->second;
  int found = -1;
  // A font already standing in for this kind keeps a text in one look where it can.
  for (int i : used_[kind]) {
    if (fonts_[static_cast<std::size_t>(i)]->covers(c)) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    for (const fontFile& f : find_(c, kind)) {
      const int i = open(f);
      // A candidate may open and still lack the character, so coverage is checked before it is
      // chosen. The font stays open either way, for later characters.
      if (i >= 0 && fonts_[static_cast<std::size_t>(i)]->covers(c)) {
        found = i;
        // No font gets in twice: one already listed that covers `c` would have been found by the
        // loop above.
        used_[kind].push_back(i);
        break;
      }
    }
  }
  chosen_.emplace(key, found);
  return found;
}

sizedFont::sizedFont(const fontSrc& src, double px) {
  cairo_matrix_t fontMatrix, ctm;
  cairo_matrix_init_scale(&fontMatrix, px, px);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opts = cairo_font_options_create();
  // Pen positions come from HarfBuzz, so Cairo's metrics must not be snapped to pixels.
  cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
  // With the identity matrix and a font matrix of `px`, the extents Cairo reports are in device
  // pixels.
  scaled = cairo_scaled_font_create(src.cairoFace, &fontMatrix, &ctm, opts);
  cairo_font_options_destroy(opts);
  hb = hb_font_create(src.hbFace);
  // HarfBuzz works in integers, so a pixel is divided into 64 units: 13.5 pixels become a scale of
  // 864. shapeInto divides by the same 64.
  const int scale = static_cast<int>(std::lround(px * 64));
  hb_font_set_scale(hb, scale, scale);
}

sizedFont::~sizedFont() {
  hb_font_destroy(hb);
  cairo_scaled_font_destroy(scaled);
}

face::face(const fontSrc& src, double px, double sz, fontFallback* more, int kind)
    : size(sz), pixels(px), own_(src, px), more_(more), kind_(kind) {
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(own_.scaled, &fe);
  ascent = fe.ascent;
}

face::~face() = default;

const shapedRun& face::shape(std::string_view line) {
  return run(line);
}

// A font of 0 or more comes only from the fallback, so `more_` is set whenever it is used here.
// The entries are pointers, so a returned reference survives a later resize.
const sizedFont& face::sized(int font) {
  if (font < 0) return own_;
  const auto i = static_cast<std::size_t>(font);
  if (stand_.size() <= i) stand_.resize(i + 1);
  if (!stand_[i]) stand_[i] = std::make_unique<sizedFont>(more_->font(font), pixels);
  return *stand_[i];
}

std::vector<face::stretch> face::stretches(std::string_view line) {
  std::vector<stretch> parts;
  if (!more_) return parts;
  hb_codepoint_t glyph = 0;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t len = 1;
    const char32_t c = decodeRune(line.substr(at), len);
    int font = -1;
    // A character that joins the one before it takes that one's font without a lookup, since
    // HarfBuzz can only combine the two within one piece. At the start of a line it is looked up
    // like any other.
    if (!parts.empty() && joinsPrevious(c)) {
      font = parts.back().font;
    } else if (!hb_font_get_nominal_glyph(own_.hb, c, &glyph) || glyph == 0) {
      font = more_->fontFor(c, kind_);
    }
    if (parts.empty() || parts.back().font != font) parts.push_back({at, at, font});
    parts.back().to = at + len;
    at += len;
  }
  return parts;
}

// Shapes the bytes [from, to) of `line` with `font`, the rest of the line as context, and
// appends the glyphs from the pen position on.
void face::shapeInto(shapedRun& out, std::string_view line, std::size_t from, std::size_t to,
                     int font, double& pen) {
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, line.data(), static_cast<int>(line.size()), static_cast<unsigned>(from),
                     static_cast<int>(to - from));
  // The guess below fills in only what is still unset, so the direction stays left to right for
  // every script.
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(sized(font).hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
  out.glyphs.reserve(out.glyphs.size() + n);
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, `codepoint` holds a glyph index. HarfBuzz's y axis points up and Cairo's
    // down, hence the minus. An advance of 480 units moves the pen 7.5 pixels.
    out.glyphs.push_back(
        {info[i].codepoint, pen + pos[i].x_offset / 64.0, -pos[i].y_offset / 64.0});
    pen += pos[i].x_advance / 64.0;
  }
  hb_buffer_destroy(buf);
  if (!out.spans.empty() && out.spans.back().font == font) {
    out.spans.back().count += n;
  } else {
    out.spans.push_back({font, n});
  }
}

// The reference stays valid while other runs are added, but a later call may sweep the run away
// once it has been idle too long, so callers use it at once and do not store it.
shapedRun& face::run(std::string_view line) {
  const auto now = std::chrono::steady_clock::now();
  // Sweeping before the lookup means that the run returned below cannot be the one erased.
  if (now - lastSweep_ >= kSweepEvery) dropStale(now);
  if (auto it = runs_.find(line); it != runs_.end()) {
    it->second.lastUse = now;
    return it->second;
  }
  shapedRun fresh;
  double pen = 0;
  const std::vector<stretch> parts = stretches(line);
  if (allOwn(parts)) {
    shapeInto(fresh, line, 0, line.size(), -1, pen);
    // No spans is the mark for "all own", which lets draw() show the line in one call.
    fresh.spans.clear();
  } else {
    for (const stretch& p : parts) shapeInto(fresh, line, p.from, p.to, p.font, pen);
  }
  fresh.advance = pen;
  fresh.lastUse = now;
  return runs_.emplace(std::string(line), std::move(fresh)).first->second;
}

void face::dropStale(std::chrono::steady_clock::time_point now) {
  lastSweep_ = now;
  std::erase_if(runs_, [&](const auto& kv) { return now - kv.second.lastUse > kRunIdle; });
}

// The result is stored even when it is empty, so a blank line is measured once too.
inkBox face::ink(std::string_view line) {
  shapedRun& r = run(line);
  if (!r.ink) {
    inkBox box;
    const std::vector<glyphSpan> whole{{-1, r.glyphs.size()}};
    std::size_t at = 0;
    for (const glyphSpan& s : r.spans.empty() ? whole : r.spans) {
      if (s.count == 0) continue;
      cairo_text_extents_t e;
      // The glyphs already hold positions from the line's origin, so boxes of different fonts can
      // be joined without shifting.
      cairo_scaled_font_glyph_extents(sized(s.font).scaled, r.glyphs.data() + at,
                                      static_cast<int>(s.count), &e);
      at += s.count;
      // Spaces have advance but no ink, and a box without area must not stretch the union.
      if (e.width <= 0 || e.height <= 0) continue;
      const inkBox part{e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height};
      // The first part replaces the zero box; joining with it would pull the line's origin into
      // the ink.
      box = box.empty() ? part
                        : inkBox{std::min(box.x0, part.x0), std::min(box.y0, part.y0),
                                 std::max(box.x1, part.x1), std::max(box.y1, part.y1)};
    }
    r.ink = box;
  }
  return *r.ink;
}

void face::draw(cairo_t* cr, std::string_view line, double x, double y) {
  const shapedRun& run = shape(line);
  if (run.glyphs.empty()) return;
  // The cached run keeps its positions from the origin, so the shift is applied to a copy, in a
  // buffer reused between calls.
  placed_.assign(run.glyphs.begin(), run.glyphs.end());
  for (auto& g : placed_) {
    g.x += x;
    g.y += y;
  }
  if (run.spans.empty()) {
    cairo_set_scaled_font(cr, own_.scaled);
    cairo_show_glyphs(cr, placed_.data(), static_cast<int>(placed_.size()));
    return;
  }
  std::size_t at = 0;
  for (const glyphSpan& s : run.spans) {
    if (s.count == 0) continue;
    cairo_set_scaled_font(cr, sized(s.font).scaled);
    cairo_show_glyphs(cr, placed_.data() + at, static_cast<int>(s.count));
    // The spans' counts add up to the number of glyphs, in order, so `at` marks the start of each
    // span.
    at += s.count;
  }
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
  // The position in the table becomes the `kind` that getFace() takes. The first font that fails
  // ends the loading, with the earlier slots filled and no fallback made.
  for (int i = 0; i < 3; ++i) {
    auto src = parseFont(fonts[i].bytes, fonts[i].n, fonts[i].name);
    if (!src) return src.error();
    d.srcs[i] = std::move(*src);
  }
  d.fallback = std::make_unique<fontFallback>();
  return {};
}

face& drawing::getFace(double size, int kind) {
  // Sizes are told apart in quarters of a device pixel, rounded down. At k = 1.5, sizes 13 and
  // 13.1 give 78 and 78.6, both key 78, and share the face made for whichever came first.
  const std::pair<int, int> key{static_cast<int>(std::trunc(4 * k * size)), kind};
  if (auto it = faces.find(key); it != faces.end()) return *it->second;
  if (kind < 0 || kind >= static_cast<int>(srcs.size()) || !srcs[kind])
    throw std::logic_error("no font of kind " + std::to_string(kind));
  // The face borrows the font and the fallback, so both must outlive it.
  auto f = std::make_unique<face>(*srcs[kind], k * size, size, fallback.get(), kind);
  return *faces.emplace(key, std::move(f)).first->second;
}

// Only records the command; the string is shaped when it is measured or painted.
void drawing::text(drawList& dst, const std::string& s, double x, double y, double size, int kind,
                   color c) {
  dst.push_back({.k = drawCmd::Text, .s = s, .x = x, .y = y, .size = size, .font = kind, .c = c});
}

double drawing::width(const std::string& s, double size, int kind) {
  face& f = getFace(size, kind);
  double widest = 0;
  // Advances are in device pixels, hence the division by `k` below: lines of 30 and 45 pixels at k
  // = 1.5 give a width of 30.
  eachLine(s, [&](std::string_view line) { widest = std::max(widest, f.shape(line).advance); });
  return widest / k;
}

}  // namespace trellic
