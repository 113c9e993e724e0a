#pragma once
// The text renderer: fonts parsed from bytes in memory with FreeType, shaped with HarfBuzz and
// drawn through Cairo's FreeType backend. A `face` is a font at one device pixel size; it keeps
// the runs it has shaped, so a screen that draws the same strings every frame shapes them once.
#include <cairo.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// A parsed font. The bytes must outlive it (the embedded fonts live for the whole program; a
// font file's mapping is kept by the font itself).
struct fontSrc {
  fontSrc(cairo_font_face_t* cairoFace, hb_face_t* hbFace);
  ~fontSrc();
  fontSrc(const fontSrc&) = delete;
  fontSrc& operator=(const fontSrc&) = delete;

  // Whether the font has a glyph of its own for `c`.
  bool covers(char32_t c) const;

  cairo_font_face_t* cairoFace;
  hb_face_t* hbFace;

 private:
  hb_font_t* probe_;  // for the character map alone
};

// Parses a TrueType/OpenType font from memory; `name` only labels the error.
Result<std::unique_ptr<fontSrc>> parseFont(const unsigned char* bytes, std::size_t n,
                                           const std::string& name);

// One font of a font file on the disk: a collection (.ttc) holds several, by index.
struct fontFile {
  std::string path;
  int index = 0;
  bool operator==(const fontFile&) const = default;
};

// Opens the font `f` of a file, mapped rather than read.
Result<std::unique_ptr<fontSrc>> openFontFile(const fontFile& f);

// The system's fonts that may show `c` where the embedded font of `kind` (0 regular, 1 bold,
// 2 monospace) has no glyph, best first: fontconfig's choice on Linux, the fonts folder
// elsewhere. Their coverage is checked by the caller.
std::vector<fontFile> systemFontsFor(char32_t c, int kind);

// The fonts that stand in for the embedded ones, per character: the embedded fonts stay first,
// so only what they cannot show is drawn from the system's fonts. Fonts are opened on first
// need and kept; the answer for a character is kept too, found or not.
class fontFallback {
 public:
  using finder = std::function<std::vector<fontFile>(char32_t, int)>;
  explicit fontFallback(finder find = systemFontsFor);
  ~fontFallback();
  fontFallback(const fontFallback&) = delete;
  fontFallback& operator=(const fontFallback&) = delete;

  // The font that shows `c` for `kind`, as an index for font(), or -1 when none does.
  int fontFor(char32_t c, int kind);
  const fontSrc& font(int i) const { return *fonts_[static_cast<std::size_t>(i)]; }
  // Fonts opened so far (tests).
  std::size_t opened() const { return fonts_.size(); }

 private:
  int open(const fontFile& f);

  finder find_;
  std::vector<std::unique_ptr<fontSrc>> fonts_;
  std::vector<fontFile> files_;  // the file of each font, or none for one that failed
  std::vector<int> used_[3];     // per kind, the fonts already chosen, in that order
  std::unordered_map<std::uint64_t, int> chosen_;  // (code point, kind) -> font or -1
};

// Where a line's glyphs leave ink, in device pixels from its origin on the baseline.
struct inkBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

// A stretch of a shaped line's glyphs that come from one font: the face's own (-1) or a
// stand-in of the fallback.
struct glyphSpan {
  int font = -1;
  std::size_t count = 0;
};

// One shaped line: glyphs placed in device pixels from the line's origin on the baseline, and
// the advance of the whole line. Its ink is measured when first asked for: most runs are only
// measured for their width. `spans` is empty when every glyph is the face's own.
struct shapedRun {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<glyphSpan> spans;
  double advance = 0;
  std::optional<inkBox> ink;
  std::chrono::steady_clock::time_point lastUse;
};

// A font made ready at one pixel size: Cairo's form to draw with, HarfBuzz's to shape with.
struct sizedFont {
  sizedFont(const fontSrc& src, double pixels);
  ~sizedFont();
  sizedFont(const sizedFont&) = delete;
  sizedFont& operator=(const sizedFont&) = delete;

  cairo_scaled_font_t* scaled = nullptr;
  hb_font_t* hb = nullptr;
};

// A font at one pixel size (device pixels). What the font has no glyph for is shaped and drawn
// with the fallback's fonts for its kind, when it has one.
struct face {
  face(const fontSrc& src, double pixels, double size, fontFallback* more = nullptr, int kind = 0);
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

  // The bytes [from, to) of a line that one font shows: the face's own (-1) or a stand-in.
  struct stretch {
    std::size_t from, to;
    int font;
  };

 private:
  shapedRun& run(std::string_view line);
  void dropStale(std::chrono::steady_clock::time_point now);
  // The stretches of `line` by the font that shows them; none without a fallback.
  std::vector<stretch> stretches(std::string_view line);
  const sizedFont& sized(int font);
  void shapeInto(shapedRun& out, std::string_view line, std::size_t from, std::size_t to, int font,
                 double& pen);

  sizedFont own_;
  fontFallback* more_;
  int kind_;
  std::vector<std::unique_ptr<sizedFont>> stand_;  // by fallback font, made on first use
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
