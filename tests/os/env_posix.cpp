// The search for a program along PATH, and what may run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/env.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

// Keeps PATH and the current folder as they were before the test.
class PathSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied into path_ at once, because the pointer from getenv refers to the
    // environment itself and a test's later setEnv may change or free it.
    const char* path = std::getenv("PATH");
    // Tells an unset PATH from an empty one: path_ is "" in both cases, and TearDown must remove
    // the variable in the first.
    hadPath_ = path != nullptr;
    path_ = path ? path : "";
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    testing_support::setEnv("PATH", hadPath_ ? path_.c_str() : nullptr);
    // SkipsEmptyAndRelativeEntries moves into a folder of its own, and the current folder belongs
    // to the whole process, so later tests would start there.
    fs::current_path(cwd_);
  }

  // A shell script named `name` in `dir`, executable or not.
  static std::string program(const fs::path& dir, const std::string& name, bool executable = true) {
    testing_support::writeFile(dir / name, "#!/bin/sh\nexit 0\n");
    // Sets the mode outright, so the result doesn't depend on the process's file mask: 0755 may be
    // run, 0644 lacks all three execute bits.
    fs::permissions(dir / name, executable ? fs::perms(0755) : fs::perms(0644));
    return (dir / name).string();
  }

 private:
  bool hadPath_ = false;
  std::string path_;
  fs::path cwd_;
};

TEST_F(PathSearch, SkipsEmptyAndRelativeEntries) {
  const fs::path here = testing_support::freshDir("here");
  program(here, "tool");
  fs::create_directories(here / "bin");
  program(here / "bin", "tool");
  // Without this step the relative entries would lead nowhere and the test would pass for the
  // wrong reason. From here, "" and "." reach here/tool and "bin" reaches here/bin/tool, both
  // executable.
  fs::current_path(here);
  // A shell would run ./tool for the empty entries and for "."; the search never does.
  testing_support::setEnv("PATH", ":.:bin::");
  EXPECT_FALSE(os::findProgram("tool"));

  const fs::path abs = testing_support::freshDir("abs");
  const std::string tool = program(abs, "tool");
  // The same relative entries stay in front, so the search must step over them and go on to the
  // absolute one; the result is that folder joined with the name.
  testing_support::setEnv("PATH", (":.:bin:" + abs.string()).c_str());
  EXPECT_EQ(os::findProgram("tool"), tool);
}

TEST_F(PathSearch, PassesOverWhatCannotRun) {
  const fs::path folder = testing_support::freshDir("folder");
  // A folder usually has execute bits too, so a check of the mode alone would accept it.
  fs::create_directories(folder / "tool");
  const fs::path plain = testing_support::freshDir("plain");
  program(plain, "tool", false);
  const fs::path good = testing_support::freshDir("good");
  const std::string tool = program(good, "tool");
  testing_support::setEnv("PATH",
                          (folder.string() + ":" + plain.string() + ":" + good.string()).c_str());
  // The two unfit matches stand first on PATH: a search that stopped at the first entry with the
  // right name would fail here.
  EXPECT_EQ(os::findProgram("tool"), tool);
  EXPECT_FALSE(os::findProgram(""));
  EXPECT_FALSE(os::findProgram("no-such-program-anywhere"));
}

TEST_F(PathSearch, TakesTheUsualFoldersWhenPathIsUnset) {
  testing_support::setEnv("PATH", nullptr);
  const auto sh = os::findProgram("sh");
  ASSERT_TRUE(sh);
  // Either folder is right, as systems differ in where sh lies and some have it in both.
  EXPECT_TRUE(*sh == "/usr/bin/sh" || *sh == "/bin/sh") << *sh;
}

TEST(ProgramFile, IsAFileThatMayBeExecuted) {
  const fs::path dir = testing_support::freshDir("files");
  testing_support::writeFile(dir / "runs", "#!/bin/sh\n");
  fs::permissions(dir / "runs", fs::perms(0755));
  testing_support::writeFile(dir / "text", "x");
  fs::permissions(dir / "text", fs::perms(0644));
  EXPECT_EQ(os::programFile((dir / "runs").string()), (dir / "runs").string());
  EXPECT_FALSE(os::programFile((dir / "text").string()));
  // The folder exists and can be entered, but it is no regular file.
  EXPECT_FALSE(os::programFile(dir.string()));
  EXPECT_FALSE(os::programFile((dir / "missing").string()));
}

TEST(EnvironmentValue, ReadsAVariableAndGivesNothingForAnUnsetOne) {
  testing_support::setEnv("TRELLIC_OS_TEST", "Größe ✓");
  EXPECT_EQ(os::environmentValue("TRELLIC_OS_TEST"), "Größe ✓");
  testing_support::setEnv("TRELLIC_OS_TEST", nullptr);
  // An unset variable reads as an empty string, so this call can't tell unset from empty.
  EXPECT_EQ(os::environmentValue("TRELLIC_OS_TEST"), "");
}

// What is set reaches a child started afterwards, as TRELLIC_LAUNCHER must reach the setup.
TEST(SetEnvironment, ReplacesAValueThatChildrenInherit) {
  os::setEnvironment("TRELLIC_OS_TEST", "first");
  os::setEnvironment("TRELLIC_OS_TEST", "Größe ✓");
  EXPECT_EQ(os::environmentValue("TRELLIC_OS_TEST"), "Größe ✓");
  // The shell started by std::system inherits the environment, and its test command exits with 0
  // only when the value arrived byte for byte.
  EXPECT_EQ(std::system("test \"$TRELLIC_OS_TEST\" = 'Größe ✓'"), 0);
  testing_support::setEnv("TRELLIC_OS_TEST", nullptr);
}

}  // namespace
