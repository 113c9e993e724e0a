// The folder a program starts in: Windows starts none whose full path is longer than MAX_PATH
// less the closing backslash and the terminating null, counted in UTF-16 units.
#include "platform/workdir.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

using namespace trellic;

namespace {

TEST(WorkingFolder, TheLimitIsMaxPathLessTheClosingBackslashAndTheNull) {
  EXPECT_EQ(workingFolderLimit(), std::optional<std::size_t>(258));
}

TEST(WorkingFolder, TheFullPathCountsInUtf16UnitsWithoutAClosingBackslash) {
  EXPECT_EQ(workingFolderLength("C:\\games\\grelt"), 14u);
  EXPECT_EQ(workingFolderLength("C:\\games\\grelt\\"), 14u);
  EXPECT_EQ(workingFolderLength("C:/games/./x/../grelt"), 14u);
  // U+00E9 is one unit, U+1F600 two.
  EXPECT_EQ(workingFolderLength("C:\\g\xC3\xA9\\\xF0\x9F\x98\x80"), 8u);
  // A relative folder lies in the current one.
  std::wstring cwd(32768, L'\0');
  cwd.resize(::GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
  while (cwd.size() > 3 && cwd.back() == L'\\') cwd.pop_back();
  EXPECT_EQ(workingFolderLength("grelt"), cwd.size() + 6);
}

TEST(WorkingFolder, AFolderPastTheLimitIsRefused) {
  const std::string fits = "C:\\" + std::string(255, 'a');
  EXPECT_TRUE(startableFolder(fits));
  const Status tooLong = startableFolder(fits + "\\trellic-demo");
  ASSERT_FALSE(tooLong);
  EXPECT_NE(tooLong.error().text().find("it has 271 characters"), std::string::npos)
      << tooLong.error().text();
  EXPECT_NE(tooLong.error().text().find("at most 258"), std::string::npos);
}

}  // namespace
