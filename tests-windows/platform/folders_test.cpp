// The user's folders from the environment and the system.
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"
#include "os/env.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::sandboxRoot;
using testing_support::setEnv;

namespace {

// Builds the expected folder as UTF-8 text, so results compare byte for byte with what the
// platform calls return.
std::string under(const char* sub) {
  return pathText(sandboxRoot() / sub);
}

TEST(Folders, ComeFromAppDataUserProfileAndTheTemporaryFolder) {
  auto cfg = configDir();
  ASSERT_TRUE(cfg);
  EXPECT_EQ(*cfg, under("config"));
  auto home = homeDir();
  ASSERT_TRUE(home);
  EXPECT_EQ(*home, under("home"));
  // GetTempPath ends in a backslash; the folder is named without it.
  EXPECT_EQ(tempDir(), under("tmp"));
  EXPECT_TRUE(extraSteamRoots().empty());
}

TEST(Folders, NonAsciiFoldersComeBackAsUtf8) {
  std::string dir = pathText(testing_support::freshDir("Größe ✓"));
  setEnv("AppData", dir.c_str());
  auto cfg = configDir();
  // AppData is put back before the first assertion: ASSERT_TRUE leaves the test at once when it
  // fails, and later tests in this process would then see the wrong folder.
  setEnv("AppData", under("config").c_str());
  ASSERT_TRUE(cfg);
  EXPECT_EQ(*cfg, dir);
}

TEST(Folders, AMissingVariableIsAnError) {
  setEnv("AppData", nullptr);
  auto cfg = configDir();
  setEnv("AppData", under("config").c_str());
  ASSERT_FALSE(cfg);
  // The text is compared with case: the variable is spelled %AppData% here and %userprofile%
  // below, though Windows ignores case in variable names.
  EXPECT_EQ(cfg.error().text(), "%AppData% is not defined");

  setEnv("USERPROFILE", nullptr);
  auto home = homeDir();
  setEnv("USERPROFILE", under("home").c_str());
  ASSERT_FALSE(home);
  EXPECT_EQ(home.error().text(), "%userprofile% is not defined");
}

}  // namespace
