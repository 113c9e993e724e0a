// The launcher's icon: the pictures built into the program, and the window's icon as a window
// manager and a task bar read it under a real X server.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/icon.h"
#include "host/icon.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "support/xserver.h"
#include "x11_probe.h"

namespace {

using namespace trellic;
using namespace std::chrono_literals;

struct argb {
  unsigned a, r, g, b;
};

argb split(std::uint32_t p) {
  return {p >> 24, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
}

// What every size shows, in straight ARGB: the triangle in the accent red at the middle, the
// dark tile, opaque, below the triangle, and a corner outside the tile's rounding.
void expectTheMark(const std::vector<std::uint32_t>& pixels, int size) {
  ASSERT_EQ(pixels.size(), static_cast<size_t>(size * size)) << size;
  auto at = [&](int x, int y) { return split(pixels[static_cast<size_t>(y * size + x)]); };
  const argb middle = at(size / 2, size / 2);
  EXPECT_EQ(middle.a, 255u) << size;
  EXPECT_GT(middle.r, 170u) << size;
  EXPECT_LT(middle.g, 90u) << size;
  EXPECT_LT(middle.b, 90u) << size;
  const argb tile = at(size / 2, size * 85 / 100);
  EXPECT_EQ(tile.a, 255u) << size;
  EXPECT_LT(tile.r + tile.g + tile.b, 3u * 70u) << size;
  EXPECT_LT(at(0, 0).a, 128u) << size;
}

TEST(IconPictures, EverySizeIsBuiltInAndShowsTheMark) {
  std::vector<int> sizes;
  for (const iconPicture& p : iconPictures()) {
    sizes.push_back(p.size);
    auto pixels = iconPixels(p.png, p.size);
    ASSERT_TRUE(pixels) << p.size << ": " << pixels.error().text();
    expectTheMark(*pixels, p.size);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A PNG of `size` pixels filled with one colour, as Cairo writes it.
std::string filledPng(int size, double r, double g, double b, double a) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(s, appendTo, &png);
  cairo_surface_destroy(s);
  return png;
}

TEST(IconPictures, HalfTransparentColourKeepsItsFullStrength) {
  // Window systems take straight alpha: a half-transparent red stays full red, not dark red.
  auto pixels = iconPixels(filledPng(4, 1.0, 0.5, 0.0, 0.5), 4);
  ASSERT_TRUE(pixels) << pixels.error().text();
  for (std::uint32_t p : *pixels) {
    const argb c = split(p);
    EXPECT_NEAR(c.a, 128.0, 1.0);
    EXPECT_NEAR(c.r, 255.0, 2.0);
    EXPECT_NEAR(c.g, 128.0, 2.0);
    EXPECT_EQ(c.b, 0u);
  }
}

TEST(IconPictures, AnythingButAPngOfTheAskedSizeIsAnError) {
  const std::string png16(iconPictures().front().png);
  struct {
    const char* what;
    std::string bytes;
    int size;
  } cases[] = {
      {"nothing", "", 16},
      {"not a picture", "GIF89a and then some", 16},
      {"cut short", png16.substr(0, png16.size() / 2), 16},
      {"another size", png16, 32},
  };
  for (const auto& c : cases) {
    auto pixels = iconPixels(c.bytes, c.size);
    ASSERT_FALSE(pixels) << c.what;
    EXPECT_EQ(pixels.error().text().rfind("icon picture: ", 0), 0u) << c.what;
  }
}

// The chunk types of a PNG file, in order; empty when it is no PNG.
std::vector<std::string> pngChunks(const std::string& png) {
  std::vector<std::string> out;
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return out;
  for (size_t at = 8; at + 8 <= png.size();) {
    const auto byte = [&](size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(png[i]));
    };
    const std::uint32_t length =
        byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    out.push_back(png.substr(at + 4, 4));
    at += 12 + length;
  }
  return out;
}

// The icon files come out the same whenever they are made: rendered again, later and
// elsewhere, the drawings give the build's very bytes, and no picture carries a time or a text.
TEST(IconFiles, RenderingAgainGivesTheSameBytes) {
  namespace fs = std::filesystem;
  const fs::path built(TRELLIC_ICON_DIR), drawings = fs::path(TRELLIC_SOURCE_DIR) / "data" / "icon";
  const fs::path again = testing_support::freshDir("icons");
  std::vector<std::string> icoArgs{TRELLIC_ICOTOOL, "--create", "--output",
                                   (again / "a.ico").string()};
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string px = std::to_string(size);
    fs::path drawing = drawings / ("trellic-launcher-" + px + ".svg");
    if (!fs::exists(drawing)) drawing = drawings / "trellic-launcher.svg";
    const fs::path png = again / (px + ".png");
    auto r =
        testing_support::runProgram({TRELLIC_RSVG_CONVERT, "--width=" + px, "--height=" + px,
                                     "--format=png", "--output", png.string(), drawing.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = testing_support::readFile(png);
    EXPECT_EQ(bytes, testing_support::readFile(built / "hicolor" / (px + "x" + px) / "apps" /
                                               "trellic-launcher.png"))
        << size;
    const std::vector<std::string> chunks = pngChunks(bytes);
    ASSERT_FALSE(chunks.empty()) << size;
    for (const char* stamp : {"tIME", "tEXt", "zTXt", "iTXt"}) {
      EXPECT_EQ(std::count(chunks.begin(), chunks.end(), stamp), 0) << size << " " << stamp;
    }
    if (size == 256) icoArgs.push_back("--raw");
    icoArgs.push_back(png.string());
  }
  auto r = testing_support::runProgram(icoArgs);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing_support::readFile(again / "a.ico"),
            testing_support::readFile(built / "trellic-launcher.ico"));
  EXPECT_EQ(
      testing_support::readFile(built / "hicolor" / "scalable" / "apps" / "trellic-launcher.svg"),
      testing_support::readFile(drawings / "trellic-launcher.svg"));
}

// _NET_WM_ICON's pictures: for each its width, its height and its pixels.
struct windowIcon {
  int size = 0;
  std::vector<std::uint32_t> pixels;
};

std::vector<windowIcon> parseNetWmIcon(const std::vector<unsigned long>& items) {
  std::vector<windowIcon> out;
  size_t i = 0;
  while (i + 2 <= items.size()) {
    const unsigned long w = items[i], h = items[i + 1];
    i += 2;
    if (w != h || w == 0 || items.size() - i < w * h) return {};
    windowIcon icon{static_cast<int>(w), {}};
    for (size_t k = 0; k < w * h; ++k)
      icon.pixels.push_back(static_cast<std::uint32_t>(items[i + k]));
    i += w * h;
    out.push_back(std::move(icon));
  }
  return out;
}

TEST(WindowIcon, AWindowManagerReadsEverySizeUpTo128FromTheWindow) {
  testing_support::xServer x;
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  testing_support::setEnv("SDL_VIDEODRIVER", nullptr);
  testing_support::setEnv("DISPLAY", x.display().c_str());
  auto made = newApp(false);
  ASSERT_TRUE(made) << made.error().text();
  App& app = **made;

  std::vector<unsigned long> items;
  std::thread observer([&] {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (items.empty() && std::chrono::steady_clock::now() < until) {
      if (unsigned long w = testing_support::ownWindow(x.display()))
        items = testing_support::cardinals(x.display(), w, "_NET_WM_ICON");
      std::this_thread::sleep_for(20ms);
    }
    app.ui([&] { app.quitting = true; });
  });
  EXPECT_EQ(runWindow(app), 0);
  observer.join();
  testing_support::setEnv("DISPLAY", nullptr);
  testing_support::setEnv("SDL_VIDEODRIVER", "dummy");

  const std::vector<windowIcon> icons = parseNetWmIcon(items);
  std::vector<int> sizes;
  for (const windowIcon& icon : icons) {
    sizes.push_back(icon.size);
    expectTheMark(icon.pixels, icon.size);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128}));
  // The small sizes are the drawings made for them, word for word.
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons[0].pixels, *iconPixels(iconPictures()[0].png, 16));
}

}  // namespace
