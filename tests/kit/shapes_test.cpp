/*
 * Checks the kit's colours, shapes, buttons and cards in two ways: by the commands a call records
 * into the canvas's list, and by the pixels those commands leave once at() has painted them.
 * Shapes are placed in layout units, while at() and pointAt() take device pixels, so at scale 2
 * the numbers double. A button also sets app.hover and adds its target area to app.nextHits while
 * it is being recorded, so the pointer and the clip have to be set before the call.
 */
#include <cstring>
#include <vector>

#include "kit/canvas.h"

namespace {

using kit_testing::canvas;
using namespace trellic;

// The top byte is dropped and alpha is 255: 0xFFD0342C gives D0, 34, 2C, which is 208, 52, 44.
TEST(Colours, RgbTakesTheLow24Bits) {
  EXPECT_EQ(rgb(0x10131A), (color{16, 19, 26, 255}));
  EXPECT_EQ(rgb(0xFFD0342C), (color{208, 52, 44, 255}));
}

// In the third row 232 + 24 = 256 stops at 255; in the last 10 - 20 stops at 0, and alpha 128
// becomes 255.
TEST(Colours, LightenSaturatesEachChannelAndMakesItOpaque) {
  struct tc {
    color in;
    int d;
    color want;
  } cases[] = {
      {edge, 24, {66, 73, 90, 255}},
      {defaultAccent, 24, {232, 76, 68, 255}},
      {{231, 232, 250, 255}, 24, {255, 255, 255, 255}},
      {{10, 30, 0, 128}, -20, {0, 10, 0, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(lighten(c.in, c.d), c.want) << c.in << " + " << c.d;
}

// The same drawing into two canvases gives the same pixels.
bool samePixels(canvas& a, canvas& b) {
  // The bytes are read directly here, not through at(), so the recorded commands must be painted
  // first.
  a.flush();
  b.flush();
  cairo_surface_flush(a.surface);
  cairo_surface_flush(b.surface);
  // The size is taken from the first canvas only, so both must have the same scale.
  const auto n = static_cast<size_t>(cairo_image_surface_get_stride(a.surface)) *
                 cairo_image_surface_get_height(a.surface);
  return std::memcmp(cairo_image_surface_get_data(a.surface),
                     cairo_image_surface_get_data(b.surface), n) == 0;
}

TEST(Round, RadiusZeroIsAPlainRectangle) {
  canvas a, b;
  // The fractional position leaves edge pixels partly covered, so their blending has to match as
  // well. Pixel 101 is the first one covered whole in both directions.
  a.app.round(a.dst, 100.5, 100.25, 200, 40, 0, ink);
  b.app.rect(b.dst, 100.5, 100.25, 200, 40, ink);
  EXPECT_TRUE(samePixels(a, b));
  EXPECT_EQ(a.at(101, 101), ink);  // the corner is square
}

// A height of 40 allows a radius of 20 at most, so 100 must draw the same as 20.
TEST(Round, RadiusBeyondHalfTheHeightIsAPill) {
  for (double k : {1.0, 2.0}) {
    canvas big(k), half(k);
    big.app.round(big.dst, 100, 100, 200, 40, 100, ink);
    half.app.round(half.dst, 100, 100, 200, 40, 20, ink);
    EXPECT_TRUE(samePixels(big, half)) << "k=" << k;
    // Half-circle ends: the box's corner stays empty, the middle of each end is filled.
    EXPECT_EQ(big.at(int(101 * k), int(101 * k)), bg);
    EXPECT_EQ(big.at(int(101 * k), int(120 * k)), ink);
    EXPECT_EQ(big.at(int(298 * k), int(120 * k)), ink);
    // The right end is centred on (280, 120); a point 18 across and 18.5 down is about 26 away,
    // beyond the radius of 20.
    EXPECT_EQ(big.at(int(298 * k), int(138.5 * k)), bg);
  }
}

TEST(Dot, IsACircleOfRadiusFive) {
  canvas c(2.0);
  c.app.dot(c.dst, 50, 50, good);
  EXPECT_EQ(c.at(100, 100), good);
  EXPECT_EQ(c.at(100, 92), good);  // 4 units up
  EXPECT_EQ(c.at(100, 88), bg);    // 6 units up
  EXPECT_EQ(c.at(91, 91), bg);     // the diagonal lies outside
}

// The fill in the button's left margin, clear of its label.
color fillOf(canvas& c, double x, double y, double h) {
  return c.at(int(x + 4), int(y + h / 2));
}

// A disabled button takes the panel colour, ignores the pointer and leaves no target area, even
// with the pointer on it.
TEST(Button, FillFollowsKindPointerAndState) {
  struct tc {
    const char* name;
    bool primary, on, pointerOver;
    color fill;
    bool hover;
  } cases[] = {
      {"plain", false, true, false, edge, false},
      {"plain hovered", false, true, true, {66, 73, 90, 255}, true},
      {"primary", true, true, false, defaultAccent, false},
      {"primary hovered", true, true, true, {232, 76, 68, 255}, true},
      {"disabled under the pointer", true, false, true, panel, false},
  };
  for (const auto& t : cases) {
    canvas c;
    c.pointAt(t.pointerOver ? 150 : 10, t.pointerOver ? 120 : 10);
    c.app.button(c.dst, 100, 100, 200, 40, "Build", t.primary, t.on, [] {});
    EXPECT_EQ(fillOf(c, 100, 100, 40), t.fill) << t.name;
    EXPECT_EQ(c.app.hover, t.hover) << t.name;
    EXPECT_EQ(c.app.nextHits.size(), t.on ? 1u : 0u) << t.name;
  }
}

TEST(Button, LabelColourSizeAndPlacement) {
  struct tc {
    bool primary, on;
    double h;
    double size, below;
    int font;
    color label;
  } cases[] = {
      {false, true, 40, 15, 10.625, 0, ink},
      {true, true, 54, 18, 15.75, 1, {255, 255, 255, 255}},
      {true, false, 40, 15, 10.625, 1, dim},
      {false, false, 54, 18, 15.75, 0, dim},
  };
  for (const auto& t : cases) {
    canvas c;
    c.app.button(c.dst, 300, 200, 160, t.h, "Play Grelt", t.primary, t.on, [] {});
    // Fatal on failure, since the lines below index all three commands.
    ASSERT_EQ(c.dst.size(), 3u);
    EXPECT_EQ(c.dst[0].k, drawCmd::Button);
    EXPECT_EQ(c.dst[1].k, drawCmd::Round);
    EXPECT_EQ(c.dst[1].r, 8);
    const drawCmd& label = c.dst[2];
    ASSERT_EQ(label.k, drawCmd::Text);
    EXPECT_EQ(label.s, "Play Grelt");
    EXPECT_EQ(label.size, t.size);
    EXPECT_EQ(label.font, t.font);
    EXPECT_EQ(label.c, t.label);
    EXPECT_DOUBLE_EQ(label.y, 200 + t.below);
    const double tw = c.app.width("Play Grelt", t.size, t.font);
    EXPECT_DOUBLE_EQ(label.x, 300 + (160 - tw) / 2);
  }
}

// A label from outside (a launcher's file name) may be wider than its button: it is cut to the
// button, a margin of 8 on either side, while one that fits is drawn as it is.
TEST(Button, ALabelWiderThanTheButtonIsCutToIt) {
  for (double k : {1.0, 2.0}) {
    canvas c(k);
    const std::string label = "Play " + std::string(250, 'W');
    c.app.button(c.dst, 36, 196, 420, 58, label, true, true, [] {});
    ASSERT_EQ(c.dst.size(), 3u);
    // The Button command keeps the whole label; only the Text command carries the shortened one.
    EXPECT_EQ(c.dst[0].s, label);
    const drawCmd& text = c.dst[2];
    ASSERT_EQ(text.k, drawCmd::Text);
    EXPECT_TRUE(text.s.starts_with("Play W")) << text.s;
    EXPECT_NE(text.s.find("\u2026"), std::string::npos) << text.s;
    const double tw = c.app.width(text.s, 18, 1);
    EXPECT_LE(tw, 420 - 16) << "k=" << k;
    EXPECT_GE(text.x, 36 + 8 - 1e-9);
    EXPECT_LE(text.x + tw, 36 + 420 - 8 + 1e-9);
  }
}

// The far edge is truncated after adding: 10.9 + 100.3 = 111.2 gives 111, where truncating the
// width first would give 110. Areas are half-open, so one that begins at 300 shares nothing with a
// clip that ends there.
TEST(Button, TargetAreaIsTruncatedSwappedAndClipped) {
  struct tc {
    const char* name;
    double x, y, w, h;
    irect clip;
    std::vector<irect> want;
  } cases[] = {
      {"fractions truncate", 10.9, 20.5, 100.3, 30.9, {}, {{10, 20, 111, 51}}},
      {"negative width", 300, 100, -100, 40, {}, {{200, 100, 300, 140}}},
      {"negative height", 300, 100, 100, -40, {}, {{300, 60, 400, 100}}},
      {"partly outside the clip", 250, 100, 100, 40, {0, 120, 300, 580}, {{250, 120, 300, 140}}},
      {"wholly outside the clip", 400, 100, 100, 40, {0, 0, 300, 580}, {}},
      {"touching the clip's edge", 300, 100, 100, 40, {0, 0, 300, 580}, {}},
      {"an empty clip clips nothing", 400, 100, 100, 40, {50, 50, 50, 90}, {{400, 100, 500, 140}}},
  };
  for (const auto& t : cases) {
    canvas c;
    c.app.clip = t.clip;
    c.app.button(c.dst, t.x, t.y, t.w, t.h, "Go", false, true, [] {});
    std::vector<irect> got;
    for (const auto& h : c.app.nextHits) got.push_back(h.r);
    EXPECT_EQ(got, t.want) << t.name;
    EXPECT_EQ(c.dst.front().k, drawCmd::Button) << t.name << ": drawn even when clipped away";
  }
}

// The button spans 250 to 350 and the clip ends at 300, so 320 is on the button but cut away,
// while 280 is on the part that remains.
TEST(Button, PointerOutsideTheClipDoesNotHover) {
  canvas c;
  c.app.clip = {0, 0, 300, 580};
  c.pointAt(320, 120);  // on the button, outside the clip
  c.app.button(c.dst, 250, 100, 100, 40, "Go", false, true, [] {});
  EXPECT_FALSE(c.app.hover);
  c.pointAt(280, 120);
  c.app.button(c.dst, 250, 100, 100, 40, "Go", false, true, [] {});
  EXPECT_TRUE(c.app.hover);
}

TEST(Button, PointerTestUsesLayoutUnitsAtScaleTwo) {
  canvas c(2.0);
  c.pointAt(199.9, 100);  // device 199 -> layout 99: just left of the button
  c.app.button(c.dst, 100, 40, 50, 20, "Go", false, true, [] {});
  EXPECT_FALSE(c.app.hover);
  c.pointAt(200, 100);
  c.app.button(c.dst, 100, 40, 50, 20, "Go", false, true, [] {});
  EXPECT_TRUE(c.app.hover);
}

// 201.9 is cut to 201, and half of that, 100.5, is cut again to 100. At scale 1.5, 201 gives
// exactly 134.
TEST(PointerInLayoutUnits, CutsDevicePixelsThenDividesByTheScale) {
  input in;
  in.px = 201.9;
  in.py = 101.5;
  EXPECT_EQ(layoutPointer(in, 2).x, 100);
  EXPECT_EQ(layoutPointer(in, 2).y, 50);
  EXPECT_EQ(layoutPointer(in, 1.5).x, 134);
}

// The panel leaves 36 on either side of the 900 wide layout: 900 - 2 × 36 = 828. The caption sits
// 20 in and 16 down from the panel's corner.
TEST(Card, IsAFullWidthPanelWithACaption) {
  canvas c;
  c.app.card(c.dst, 130, 120, "YOUR GAME");
  ASSERT_EQ(c.dst.size(), 3u);
  EXPECT_EQ(c.dst[0].k, drawCmd::Card);
  EXPECT_EQ(c.dst[1].k, drawCmd::Round);
  EXPECT_EQ((std::vector<double>{c.dst[1].x, c.dst[1].y, c.dst[1].w, c.dst[1].h, c.dst[1].r}),
            (std::vector<double>{36, 130, 828, 120, 10}));
  EXPECT_EQ(c.dst[1].c, panel);
  EXPECT_EQ(c.dst[2].s, "YOUR GAME");
  EXPECT_EQ((std::vector<double>{c.dst[2].x, c.dst[2].y, c.dst[2].size}),
            (std::vector<double>{56, 146, 12}));
  EXPECT_EQ(c.dst[2].font, 1);
  EXPECT_EQ(c.dst[2].c, dim);
  EXPECT_EQ(c.at(40, 190), panel);
}

}  // namespace
