// The folder a program starts in: Windows refuses one whose full path is longer than its classic
// limit, which the build learns before it downloads anything.
#include "platform/workdir.h"

#include <gtest/gtest.h>

#include <string>

using namespace trellic;

TEST(WorkingFolder, APathPastTheLimitIsRefusedWithBothLengths) {
  EXPECT_TRUE(folderFits(0, 258));
  EXPECT_TRUE(folderFits(258, 258));
  const Status tooLong = folderFits(301, 258);
  ASSERT_FALSE(tooLong);
  EXPECT_EQ(tooLong.error().text(),
            "The build folder's path is too long: it has 301 characters, and Windows starts the "
            "setup only in a folder whose path has at most 258. Choose a build folder with a "
            "shorter path.");
}

TEST(WorkingFolder, HereAFolderOfAnyLengthWillDo) {
  EXPECT_FALSE(workingFolderLimit());
  const std::string part(200, 'd');
  EXPECT_TRUE(startableFolder("/" + part + "/" + part + "/" + part));
}
