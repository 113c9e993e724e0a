#include "core/paths.h"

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
  EXPECT_EQ(joinPath({"", ""}), "");
  EXPECT_EQ(joinPath("/d", ""), "/d");
  EXPECT_EQ(baseName("/x/Grelt (trellic).sh"), "Grelt (trellic).sh");
  EXPECT_EQ(baseName("/x/y/"), "y");
  EXPECT_EQ(dirName("/x/y.sh"), "/x");
  EXPECT_EQ(dirName("y.sh"), ".");
  EXPECT_EQ(extension("/a.b/c"), "");
  EXPECT_EQ(extension("run.tar.gz"), ".gz");
  EXPECT_EQ(lowerText("GRELT ÉÀ Ω"), "grelt éà ω");
}
