// The search for a program along PATH on Windows: PATHEXT's extensions, absolute entries only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/env.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Copies the path's UTF-8 bytes one by one, since u8string may give a string of char8_t. On
// Windows, path::string() would convert to the code page instead.
std::string text(const fs::path& p) {
  const auto u = p.u8string();
  return std::string(u.begin(), u.end());
}

// Keeps PATH, PATHEXT and the current folder as they were before the test.
class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = os::environmentValue("PATH");
    pathExt_ = os::environmentValue("PATHEXT");
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    testing_support::setEnv("PATH", path_.c_str());
    // environmentValue gives "" for an unset variable, so an empty PATHEXT is put back by removing
    // it.
    testing_support::setEnv("PATHEXT", pathExt_.empty() ? nullptr : pathExt_.c_str());
    fs::current_path(cwd_);
  }

 private:
  std::string path_, pathExt_;
  fs::path cwd_;
};

TEST_F(PathSearch, SkipsEmptyAndRelativeEntriesAndTriesPathext) {
  // A fixed list keeps the result independent of the machine's own PATHEXT.
  testing_support::setEnv("PATHEXT", ".COM;.EXE;.CMD");
  const fs::path here = testing_support::freshDir("here");
  testing_support::writeFile(here / "tool.exe", "x");
  fs::create_directories(here / "bin");
  testing_support::writeFile(here / "bin" / "tool.exe", "x");
  fs::current_path(here);
  // From the folder "here", "." and "bin" both hold a tool.exe that .EXE would match, so only
  // skipping these entries finds nothing.
  testing_support::setEnv("PATH", ";.;bin;;");
  EXPECT_FALSE(os::findProgram("tool"));

  const fs::path abs = testing_support::freshDir("abs");
  testing_support::writeFile(abs / "tool.cmd", "@exit 0\r\n");
  // The absolute entry stands in quotes, as PATH allows on Windows; they are no part of the
  // folder's name and must not show in the result.
  testing_support::setEnv("PATH", (";.;bin;\"" + text(abs) + "\"").c_str());
  const auto found = os::findProgram("tool");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, text(abs / "tool.cmd"));
  EXPECT_EQ(os::findProgram("tool.cmd"), found);
  // A path given in full gets the extensions tried as well: abs\tool leads to abs\tool.cmd.
  EXPECT_EQ(os::programFile(text(abs / "tool")), found);
  EXPECT_FALSE(os::programFile(text(abs)));
}

}  // namespace
