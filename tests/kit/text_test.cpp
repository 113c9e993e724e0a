/*
 * Checks how text is measured, broken into lines, shortened, drawn and given substitute fonts,
 * with real fonts loaded by the canvas. Measuring and drawing share one path: getFace picks a face
 * for the size, scale and font, and the face keeps each text it has shaped. Expected widths are
 * therefore measured with the same size and font as the call under test, not written down as
 * numbers. The last tests follow characters that the embedded fonts lack to the fonts of the
 * system, which must have some for them.
 */
#include <string>
#include <vector>

#include "base/utf8.h"
#include "kit/canvas.h"
#include "kit/font.h"

namespace {

using kit_testing::canvas;
using namespace trellic;

// The exact limits in the Fit test count on the characters of this font being equally wide: adding
// the width of one "A" has to make room for a "U".
constexpr int kMono = 2;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A face is found by four times its size in device pixels, cut to a whole number, together with
// the font. Sizes within one quarter pixel get the same face, which keeps the size it was first
// asked for.
TEST(Faces, SizesOnOneQuarterPixelShareAFaceMadeAtTheFirstSize) {
  canvas c;
  face& first = c.app.getFace(15.1, 0);
  EXPECT_EQ(&c.app.getFace(15.0, 0), &first);  // 4 × 15.1 and 4 × 15 both truncate to 60
  EXPECT_EQ(first.size, 15.1);
  EXPECT_NE(&c.app.getFace(15.25, 0), &first);  // 61
  EXPECT_NE(&c.app.getFace(15.1, 1), &first);   // another font
  EXPECT_EQ(c.app.faces.size(), 3u);

  // A new scale does not drop the faces made before it; it only leads to other keys.
  c.app.Layout(900, 580, 2.0);
  face& sharp = c.app.getFace(15.0, 0);  // 120: a new key beside the old ones
  EXPECT_NE(&sharp, &first);
  EXPECT_EQ(sharp.pixels, 30.0);
  EXPECT_EQ(&c.app.getFace(15.1, 0), &sharp);  // 120.8 -> 120
  EXPECT_EQ(c.app.faces.size(), 4u);
}

TEST(Faces, BadFontBytesAreAnError) {
  // sizeof counts the closing zero byte too, which is just more junk to the parser.
  const unsigned char junk[] = "not a font at all";
  auto f = parseFont(junk, sizeof junk, "junk");
  ASSERT_FALSE(f.ok());
  EXPECT_NE(f.error().text().find("font junk: "), std::string::npos) << f.error().text();
}

// Measuring twice and drawing once leave one entry, as width and text look a run up in the same
// face. A second text adds a second entry.
TEST(Faces, ShapedRunsAreKeptPerText) {
  canvas c;
  face& f = c.app.getFace(14, 0);
  c.app.width("Install", 14, 0);
  c.app.width("Install", 14, 0);
  c.app.text(c.dst, "Install", 0, 0, 14, 0, ink);
  EXPECT_EQ(f.cached(), 1u);
  c.app.width("Play", 14, 0);
  EXPECT_EQ(f.cached(), 2u);
}

// Scale 2 measures with a face of twice the pixels and the result is brought back to layout units.
// The two faces need not round alike, hence the 1% of slack.
TEST(Width, IsInLayoutUnitsAtEveryScale) {
  canvas one(1.0), two(2.0);
  const std::string s = "Choose what to build";
  const double w1 = one.app.width(s, 15, 0), w2 = two.app.width(s, 15, 0);
  EXPECT_GT(w1, 100);
  EXPECT_NEAR(w2, w1, w1 * 0.01);
  EXPECT_GT(one.app.width("ab", 15, 0), one.app.width("a", 15, 0));
  EXPECT_EQ(one.app.width("", 15, 0), 0);
}

TEST(Width, OfSeveralLinesIsTheWidest) {
  canvas c;
  EXPECT_DOUBLE_EQ(c.app.width("ab\nabcdef\nabc", 15, 0), c.app.width("abcdef", 15, 0));
}

// The rows of the image that hold any pixel other than the background.
std::pair<int, int> inkRows(canvas& c) {
  // Both stay -1 when nothing was drawn. The rows are device rows, and bottom is the last inked
  // row itself, not the one after it.
  int top = -1, bottom = -1;
  const int h = cairo_image_surface_get_height(c.surface),
            w = cairo_image_surface_get_width(c.surface);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c.at(x, y) != bg) {
        if (top < 0) top = y;
        bottom = y;
        // One differing pixel settles the row.
        break;
      }
  return {top, bottom};
}

TEST(Text, TopLeftAlignedWithTheBaselineOneAscentBelow) {
  for (double k : {1.0, 2.0}) {
    canvas c(k);
    // Taken after the canvas has its scale, so the ascent is already in device pixels and is added
    // below without multiplying by k.
    face& f = c.app.getFace(40, 1);
    c.app.text(c.dst, "HH", 100, 100, 40, 1, ink);
    const auto [top, bottom] = inkRows(c);
    const double baseline = 100 * k + f.ascent;
    // A capital sits on the baseline and rises about 0.71 em above it.
    EXPECT_NEAR(bottom + 1, baseline, 1.0) << "k=" << k;
    // At scale 1 this puts the top about 28.6 rows above the baseline, at scale 2 about 57.
    EXPECT_NEAR(top, baseline - 0.714 * 40 * k, 2.0) << "k=" << k;
    // The ascent is larger than a capital is high, so some empty rows remain between the given y
    // and the ink.
    EXPECT_GT(top, 100 * k);
  }
}

TEST(Text, TintsWithTheColourAndRecordsTheCall) {
  canvas c;
  c.app.text(c.dst, "\u2588\u2588", 10, 10, 40, kMono, warn);  // full blocks: solid ink
  ASSERT_EQ(c.dst.size(), 1u);
  EXPECT_EQ(c.dst[0].k, drawCmd::Text);
  EXPECT_EQ(c.dst[0].s, "\u2588\u2588");
  EXPECT_EQ(c.dst[0].size, 40);
  EXPECT_EQ(c.dst[0].font, kMono);
  EXPECT_EQ(c.dst[0].c, warn);
  // The point lies well inside the first block, so no edge blending changes the colour.
  EXPECT_EQ(c.at(20, 30), warn);
}

TEST(Wrap, BreaksAtWhiteSpaceWherePossible) {
  canvas c;
  auto& app = c.app;
  // Measured rather than assumed, so the last two rows of the table test the limit itself: a line
  // exactly as wide as allowed fits, one 0.01 too wide breaks.
  const double aaBb = app.width("aa bb", 15, kMono);
  struct tc {
    const char* name;
    std::string s;
    double w;
    std::vector<std::string> want;
  } cases[] = {
      {"empty text", "", 100, {""}},
      {"a lone line feed", "\n", 100, {"", ""}},
      {"blank paragraph", "   \t ", 100, {""}},
      {"paragraphs keep their empty lines", "aa\n\nbb", 500, {"aa", "", "bb"}},
      {"runs of white space collapse", "  aa   bb\t\tcc  ", 500, {"aa bb cc"}},
      {"Unicode spaces split words", "aa\u00A0bb\u3000cc\u2003dd", 500, {"aa bb cc dd"}},
      {"narrower than every word", "aa bbb c", 1, {"aa", "bbb", "c"}},
      {"exactly the width fits", "aa bb cc", aaBb, {"aa bb", "cc"}},
      {"just under the width breaks", "aa bb cc", aaBb - 0.01, {"aa", "bb", "cc"}},
  };
  for (const auto& t : cases) EXPECT_EQ(app.wrap(t.s, 15, kMono, t.w), t.want) << t.name;
}

// A long word is neither cut nor joined: "aaaa bb" fills its line exactly, the long word overflows
// a line of its own, and "cc" starts the next.
TEST(Wrap, AWordWiderThanTheLineStandsAlone) {
  canvas c;
  const double w = c.app.width("aaaa bb", 15, kMono);
  EXPECT_EQ(c.app.wrap("aaaa bb supercalifragilistic cc", 15, kMono, w),
            (std::vector<std::string>{"aaaa bb", "supercalifragilistic", "cc"}));
}

TEST(Fit, ShortensInTheMiddleByCodePoints) {
  canvas c;
  auto& app = c.app;
  auto widthOf = [&](const std::string& s) { return app.width(s, 14, kMono); };
  std::string hundred;
  // The letters run through the alphabet, so a cut in the wrong place shows up as different text.
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
  // 20 letters at each end of the hundred; with the three code points of the mark the result is 43
  // wide.
  const std::string forty = hundred.substr(0, 20) + " \u2026 " + hundred.substr(80);
  const std::string accented = repeat("\u00e9", 10);
  const std::string accentedSix = repeat("\u00e9", 3) + " \u2026 " + repeat("\u00e9", 3);
  // Texts of up to four code points come back unchanged at any width, and longer ones keep at
  // least two at each end even when that does not fit. Each accented letter is two bytes, so
  // counting bytes would cut one in half.
  struct tc {
    const char* name;
    std::string s;
    double w;
    std::string want;
  } cases[] = {
      {"fits", "short", widthOf("short"), "short"},
      {"four code points never shorten", "abcd", 1, "abcd"},
      {"four accented code points never shorten", repeat("\u00e9", 4), 1, repeat("\u00e9", 4)},
      {"five that do not fit keep 2 + 2", "abcde", 1, "ab \u2026 de"},
      {"room for 40 of 100", hundred, widthOf(forty), forty},
      {"room for 41 gives the head the odd one", hundred, widthOf(forty) + widthOf("A"),
       hundred.substr(0, 21) + " \u2026 " + hundred.substr(80)},
      {"cut between letters, never inside one", accented, widthOf(accentedSix), accentedSix},
      {"an empty text", "", 0, ""},
  };
  for (const auto& t : cases) {
    const std::string got = app.fit(t.s, 14, kMono, t.w);
    EXPECT_EQ(got, t.want) << t.name;
    // A letter cut in half would not survive the trip to code points and back unchanged.
    EXPECT_EQ(fromRunes(toRunes(got)), got) << t.name << ": valid UTF-8";
  }
}

TEST(Fit, ProportionalTextFitsTheWidth) {
  canvas c;
  const std::string path =
      "/home/someone/Games/a rather long folder name/another one/and the build";
  // Letters differ in width in this font, so the exact cut is not predicted; only the limit, the
  // mark and both ends of the path are checked.
  const std::string got = c.app.fit(path, 14, 0, 200);
  EXPECT_LE(c.app.width(got, 14, 0), 200);
  EXPECT_NE(got.find(" \u2026 "), std::string::npos);
  EXPECT_EQ(got.substr(0, 3), "/ho");
  EXPECT_EQ(got.substr(got.size() - 3), "ild");
}

// The pixels of `s` drawn alone at size 40 in the font of `kind`, from a fresh image.
std::string pictureOf(const std::string& s, int kind) {
  // A new canvas each time gives every picture the same size and background, so two of them can be
  // compared byte by byte.
  canvas c;
  c.app.text(c.dst, s, 10, 10, 40, kind, ink);
  c.flush();
  cairo_surface_flush(c.surface);
  const auto* data = cairo_image_surface_get_data(c.surface);
  // The length is passed explicitly, since image data may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(data),
                     static_cast<size_t>(cairo_image_surface_get_stride(c.surface)) *
                         static_cast<size_t>(cairo_image_surface_get_height(c.surface)));
}

// Letters and symbols of a user's name or folder that the embedded fonts lack come from the
// system's fonts: each shows as itself, where the embedded font alone draws one and the same
// empty box for every one of them; what the embedded font has stays its own.
TEST(Fallback, WhatTheEmbeddedFontsLackIsDrawnFromTheSystemsFonts) {
  // Each pair differs in a single character, so the two pictures can only be equal if both
  // characters come out as the same shape.
  const struct {
    const char *text, *other;
  } pairs[] = {
      {"J\u00f6rg \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c",
       "J\u00f6rg \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u65e5"},
      {"game \u2713", "game \u2717"},
      {"\u30b2\u30fc\u30e0", "\u30b2\u30fc\u30fc"},
      {"\ud55c", "\uae00"},
  };
  for (int kind = 0; kind < 3; ++kind) {
    for (const auto& p : pairs) {
      // Compared with != inside EXPECT_TRUE so that a failure names the two texts instead of
      // printing whole images.
      EXPECT_TRUE(pictureOf(p.text, kind) != pictureOf(p.other, kind))
          << p.text << " and " << p.other << " look the same in font " << kind;
    }
  }

  canvas c;
  face& f = c.app.getFace(14, 0);
  const shapedRun mixed = f.shape("J\u00f6rg \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c");
  const shapedRun own = f.shape("J\u00f6rg \u03a9\u03bc\u03ad\u03b3\u03b1 ");
  // A run that needs several fonts is split into spans: -1 stands for the face's own font, other
  // values for a substitute.
  ASSERT_EQ(mixed.spans.size(), 2u);
  EXPECT_EQ(mixed.spans[0].font, -1);
  EXPECT_NE(mixed.spans[1].font, -1);
  // Fatal on failure, because the loop below uses the count to index both runs. The glyphs before
  // the substitute must keep the shapes and positions they have without it.
  ASSERT_EQ(mixed.spans[0].count, own.glyphs.size());
  for (size_t i = 0; i < own.glyphs.size(); ++i) {
    EXPECT_EQ(mixed.glyphs[i].index, own.glyphs[i].index) << i;
    EXPECT_EQ(mixed.glyphs[i].x, own.glyphs[i].x) << i;
  }
  EXPECT_GT(mixed.advance, own.advance);
  EXPECT_TRUE(f.shape("Jörg").spans.empty());  // one font, shaped whole as ever
}

// Fonts that cannot be opened are passed over, and the answer for a character is kept, found or
// not, so the system is asked once per character and kind.
TEST(Fallback, AsksTheSystemOncePerCharacterAndSkipsFontsThatDoNotOpen) {
  std::vector<std::pair<char32_t, int>> asked;
  fontFallback more([&](char32_t c, int kind) {
    asked.emplace_back(c, kind);
    // The file that does not exist comes first, so finding a font at all shows that it was passed
    // over.
    std::vector<fontFile> files{{"/nonexistent/font.ttf", 0}};
    for (const fontFile& f : systemFontsFor(c, kind)) files.push_back(f);
    return files;
  });
  const int cjk = more.fontFor(U'\u65e5', 0);
  // Needs a system font with this character; the index is used on the next line, so the test stops
  // here without one.
  ASSERT_GE(cjk, 0) << "no font of the system has \u65e5";
  EXPECT_TRUE(more.font(cjk).covers(U'\u65e5'));
  EXPECT_EQ(more.fontFor(U'\u65e5', 0), cjk);
  // Another letter that the font already chosen has is taken from it without asking.
  EXPECT_EQ(more.fontFor(U'\u672c', 0), cjk);
  EXPECT_EQ(more.fontFor(U'\ue000', 0), -1);  // a private-use code point: no font has it
  EXPECT_EQ(more.fontFor(U'\ue000', 0), -1);
  EXPECT_EQ(more.fontFor(U'\u65e5', 7), -1);  // no such kind
  // Six lookups lead to two questions: the repeats are answered from memory, the second letter
  // from the font already chosen, and the unknown kind without asking.
  EXPECT_EQ(asked, (std::vector<std::pair<char32_t, int>>{{U'\u65e5', 0}, {U'\ue000', 0}}));
}

}  // namespace
