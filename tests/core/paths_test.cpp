/*
 * Pins down the purely textual path helpers and the lower-casing of UTF-8 text; no file is
 * touched.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

using namespace trellic;

TEST(Paths, CleanJoinBaseDirExtension) {
  struct {
    const char* in;
    const char* clean;
  } cleans[] = {{"", "."},
                {"/", "/"},
                {"a//b/", "a/b"},
                {"/a/../..", "/"},
                {"a/../../b", "../b"},
                {"./x/./", "x"},
                {"/a/b/../c", "/a/c"}};
  for (auto& c : cleans) EXPECT_EQ(cleanPath(c.in), c.clean) << c.in;
  EXPECT_EQ(joinPath({"", "a", "", "b/"}), "a/b");
  // Empty parts are skipped before cleaning, so joining nothing stays empty, although cleaning an
  // empty path gives ".".
  EXPECT_EQ(joinPath({"", ""}), "");
  EXPECT_EQ(joinPath("/d", ""), "/d");
  EXPECT_EQ(baseName("/x/Grelt (trellic).sh"), "Grelt (trellic).sh");
  EXPECT_EQ(baseName("/x/y/"), "y");
  EXPECT_EQ(dirName("/x/y.sh"), "/x");
  EXPECT_EQ(dirName("y.sh"), ".");
  EXPECT_EQ(extension("/a.b/c"), "");
  EXPECT_EQ(extension("run.tar.gz"), ".gz");
  EXPECT_EQ(lowerText("GRELT ÉÀ Ω"), "grelt éà ω");
  // The invalid byte \xff passes through unchanged, and the Kelvin sign shrinks to a one-byte k,
  // so lengths may differ.
  EXPECT_EQ(lowerText("\u1ea4 \u01c4\u01c5 \u1c90 \u10a0 \u0531 \u212a \xff"),
            "\u1ea5 \u01c6\u01c6 \u10d0 \u2d00 \u0561 k \xff");
}
