// The README and the Makefile as a first-time user meets them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace {

// Line ends are dropped, and a final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Makefile, RunBuildsTheLauncherAloneBeforeStartingIt) {
  const std::string build = testing_support::freshDir("build").string();
  // With -n make prints its commands instead of running them, and the fresh BUILD folder keeps an
  // existing build from changing what is printed.
  const auto dry = testing_support::runProgram(
      {"/usr/bin/make", "-n", "-C", TRELLIC_SOURCE_DIR, "run", "BUILD=" + build});
  ASSERT_EQ(dry.status, 0) << dry.err;
  std::vector<std::string> builds;
  for (const std::string& line : linesOf(dry.out)) {
    if (line.find("cmake --build") != std::string::npos) builds.push_back(line);
  }
  // Exactly one build command, limited to the launcher's target, so a first run does not wait for
  // anything else to compile.
  ASSERT_EQ(builds.size(), 1u) << dry.out;
  EXPECT_NE(builds[0].find("--target trellic-launcher"), std::string::npos) << builds[0];
  EXPECT_NE(dry.out.find(build + "/trellic-launcher"), std::string::npos) << dry.out;
}

TEST(Readme, DocumentsEveryOptionAndHowToStartAgain) {
  const std::string readme =
      testing_support::readFile(std::string(TRELLIC_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(readme.empty());
  const std::string help = trellic::usage("trellic-launcher", false);
  std::smatch m;
  // The option names come from the usage text itself, so a new option fails here until the README
  // mentions it. The match points into rest, which may therefore change only after the body has
  // used it.
  for (std::string rest = help; std::regex_search(rest, m, std::regex(R"(\n  -(\w+))"));
       rest = m.suffix()) {
    // The closing backtick is left out of the search so that an option written with its argument
    // still counts.
    EXPECT_NE(readme.find("`-" + m[1].str()), std::string::npos) << "-" << m[1];
  }
  EXPECT_NE(readme.find("`-h`"), std::string::npos);
  EXPECT_NE(readme.find("    ./build/trellic-launcher\n"), std::string::npos);
  // The dummy video driver starts a window nobody sees that never ends: only for -shots.
  for (const std::string& line : linesOf(readme)) {
    if (line.find("SDL_VIDEODRIVER=dummy") == std::string::npos) continue;
    EXPECT_NE(line.find("shots"), std::string::npos) << line;
  }
  // The first-time user's needs: the game, where it is looked for, the default build folder.
  EXPECT_NE(readme.find("GRELT.EXE"), std::string::npos);
  EXPECT_NE(readme.find("~/trellic/grelt-trellic"), std::string::npos);
}

TEST(Readme, SetsUpAFreshMachineWithExactlyTwoCommands) {
  const std::string readme =
      testing_support::readFile(std::string(TRELLIC_SOURCE_DIR) + "/README.md");
  const auto start = readme.find("## Set-up on a fresh Debian 12 machine");
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("\n## ", start + 1);
  std::vector<std::string> commands;
  // If no heading follows, end is npos and the length is simply cut at the end of the text.
  for (const std::string& line : linesOf(readme.substr(start, end - start))) {
    // Only indented command lines count, not make named in prose; the four spaces are then
    // removed.
    if (line.rfind("    make ", 0) == 0) commands.push_back(line.substr(4));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"make run", "make test"}));
}

}  // namespace
