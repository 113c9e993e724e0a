/*
 * Starts the launcher as a separate process in its picture mode and checks what it leaves on disk.
 * The test insists on SDL's dummy video driver, requires exit status 0, then loads the PNG files
 * through Picture and compares their size and a few pixels.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
  // Both stay -1 when the PNG cannot be loaded, so a size check fails for such a file.
  int width = -1, height = -1;
  cairo_surface_t* s = nullptr;
  explicit Picture(const fs::path& p) : s(cairo_image_surface_create_from_png(p.c_str())) {
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
      width = cairo_image_surface_get_width(s);
      height = cairo_image_surface_get_height(s);
    }
  }
  ~Picture() { cairo_surface_destroy(s); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  // The colour at a pixel as 0xRRGGBB (the pictures are opaque).
  unsigned rgbAt(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    std::uint32_t px;
    // Cairo keeps a pixel as one native-endian 32-bit word, so copying it whole gives the same
    // number on either byte order; the mask then drops the top byte.
    std::memcpy(&px, row + 4 * x, 4);
    return px & 0xFFFFFF;
  }
};

TEST(ShotsRun, TheLauncherWritesNinePicturesHeadlessAndExits) {
  ASSERT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
  const fs::path out = testing_support::freshDir("shots") / "pictures";
  const fs::path tmp = testing_support::freshDir("tmp");
  const auto run = testing_support::runProgram({TRELLIC_LAUNCHER_EXE, "-shots", out.string()},
                                               {"TMPDIR=" + tmp.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The fake game folder it staged is gone with it.
  EXPECT_TRUE(fs::is_empty(tmp));

  for (int n = 0; n < 9; ++n) {
    const fs::path p = out / ("screen-" + std::to_string(n) + ".png");
    ASSERT_TRUE(fs::exists(p)) << p;
    Picture pic(p);
    EXPECT_EQ(pic.width, 900) << p;
    EXPECT_EQ(pic.height, 580) << p;
    // The size checks above do not stop the loop, and rgbAt has no bounds check of its own.
    if (pic.width != 900 || pic.height != 580) continue;
    EXPECT_EQ(pic.rgbAt(450, 40), 0x0B0E14u) << p;  // the header band
    EXPECT_EQ(pic.rgbAt(450, 94), 0xAA0000u) << p;  // the game's accent stripe
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  }
  EXPECT_FALSE(fs::exists(out / "screen-9.png"));

  Picture found(out / "screen-0.png"), lost(out / "screen-1.png");
  EXPECT_EQ(found.rgbAt(62, 167), 0x4CC38Au);  // the game was found in the fake Steam folder
  EXPECT_EQ(lost.rgbAt(62, 167), 0xE5B450u);
}

}  // namespace
