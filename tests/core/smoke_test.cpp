/*
 * Checks that a trailing slash in Repo leaves the name intact.
 */
#include <gtest/gtest.h>

#include "core/manifest.h"

TEST(Smoke, ManifestNameIsLastRepoElement) {
  trellic::manifest m;
  m.Repo = "owner/name/";
  EXPECT_EQ(m.name(), "name");
}
