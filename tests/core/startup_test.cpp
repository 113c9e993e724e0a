/*
 * Tests the launcher's command line, its log and the ways it ends. Grammar calls parseOptions
 * directly, while the Executable tests run the built program as a child with a config folder of
 * its own and read the log it left there. The Fatal tests that end the process let gtest run that
 * code in a child. The log file joins the two sides: what the child wrote is read by the parent
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "app/options.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "platform/fatal.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::runProgram;

// One dash or two mean the same, and a value begins after the first '=', so --shots=d=e gives d=e.
// A boolean takes a value only through '='. The first argument that is no option ends the reading:
// in -build rest -all, build is set and all stays false. A lone - or -- ends it too.
TEST(Options, Grammar) {
  struct {
    std::vector<std::string> args;
    parsed::outcome result;
    std::string shots;
    bool build, all;
    std::string error;
  } cases[] = {
      {{}, parsed::ok, "", false, false, ""},
      {{"-shots", "d"}, parsed::ok, "d", false, false, ""},
      {{"--shots=d=e"}, parsed::ok, "d=e", false, false, ""},
      {{"-shots="}, parsed::ok, "", false, false, ""},
      {{"-build", "--all"}, parsed::ok, "", true, true, ""},
      {{"-all=false", "-build=true"}, parsed::ok, "", true, false, ""},
      {{"-all=1", "-build=F"}, parsed::ok, "", false, true, ""},
      {{"-build", "rest", "-all"}, parsed::ok, "", true, false, ""},
      {{"--", "-all"}, parsed::ok, "", false, false, ""},
      {{"-", "-all"}, parsed::ok, "", false, false, ""},
      {{"-nope"}, parsed::invalid, "", false, false, "flag provided but not defined: -nope"},
      {{"-shots"}, parsed::invalid, "", false, false, "flag needs an argument: -shots"},
      {{"-all=maybe"},
       parsed::invalid,
       "",
       false,
       false,
       "invalid boolean value \"maybe\" for -all: parse error"},
      {{"---all"}, parsed::invalid, "", false, false, "bad flag syntax: ---all"},
      {{"-h"}, parsed::help, "", false, false, ""},
      {{"--help"}, parsed::help, "", false, false, ""},
  };
  for (auto& c : cases) {
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    parsed p = parseOptions(c.args, false);
    EXPECT_EQ(p.result, c.result) << joined;
    if (p.result != parsed::ok) {
      EXPECT_EQ(p.error, c.error) << joined;
      continue;
    }
    EXPECT_EQ(p.opts.shots, c.shots) << joined;
    EXPECT_EQ(p.opts.build, c.build) << joined;
    EXPECT_EQ(p.opts.allGames, c.all) << joined;
  }
  // The second argument is only the default for allGames: an explicit -all=false still wins over
  // true.
  EXPECT_TRUE(parseOptions({}, true).opts.allGames) << "the stamp sets the default";
  EXPECT_FALSE(parseOptions({"-all=false"}, true).opts.allGames);
}

class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    config = freshDir("config");
    env = {"XDG_CONFIG_HOME=" + config.string()};
  }
  std::string launcherLog() const { return readFile(config / "trellic-launcher" / "launcher.log"); }
  std::filesystem::path config;
  std::vector<std::string> env;
};

TEST_F(Executable, HelpListsTheOptionsAndExitsZero) {
  auto r = runProgram({TRELLIC_LAUNCHER_EXE, "-h"}, env);
  EXPECT_EQ(r.status, 0);
  for (const char* s :
       {"-shots", "render each screen into this folder as a PNG, then quit", "-build",
        "start building at once (the game found or chosen before)", "-all",
        "the all-games launcher: open on the list of games", "(default false)", "(default \"\")"}) {
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  }
  EXPECT_EQ(launcherLog(), "") << "nothing is logged for help";
}

TEST_F(Executable, UnknownOptionExitsTwoBeforeTheStartEntry) {
  auto r = runProgram({TRELLIC_LAUNCHER_EXE, "-nope"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("flag provided but not defined: -nope"), std::string::npos);
  EXPECT_NE(r.err.find("Usage of"), std::string::npos);
  EXPECT_NE(r.err.find("-shots"), std::string::npos);
  EXPECT_EQ(launcherLog(), "");
}

TEST_F(Executable, StartEntryNamesProgramVersionAndCommit) {
  // With -shots the program quits by itself after rendering, so the run ends without anyone
  // closing a window.
  auto shots = freshDir("shots");
  auto r = runProgram({TRELLIC_LAUNCHER_EXE, "-shots", shots.string()}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string log = launcherLog();
  std::regex entry(
      R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d) start (.*) (v\S+) \(([0-9a-f]{40})\)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, entry)) << log;
  // Group 1 is the zone, Z or an offset, so program, version and commit are groups 2 to 4.
  EXPECT_EQ(m[2], TRELLIC_LAUNCHER_EXE);
  EXPECT_EQ(m[3], "v0.1.0");
  EXPECT_EQ(m[4], commit);
}

// The start sweeps what a launcher killed with -9 left, and a pipe at the state file's path
// neither hangs it nor is taken for the state.
TEST_F(Executable, StartsPastAPipeAndSweepsWhatAKilledLauncherLeft) {
  // A child that has ended and been reaped supplies a process number with no process behind it.
  // Without waitpid it would stay a zombie, whose number still counts as existing.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  int status = 0;
  ::waitpid(ended, &status, 0);
  const std::filesystem::path temp = freshDir("temp");
  const std::filesystem::path states = config / "trellic-launcher";
  const std::string dead = std::to_string(ended);
  testing_support::writeFile(temp / ("trellic-" + dead + "-a8Xk3q.zip"), "PK");
  testing_support::writeFile(states / ("grelt-trellic.json.tmp-" + dead + "-42"), "{");
  // mkfifo makes no parent folders, so the writeFile call above has to come first. Opening a pipe
  // for reading normally waits for a writer, and here none comes.
  ASSERT_EQ(::mkfifo((states / "grelt-trellic.json").c_str(), 0644), 0);

  std::vector<std::string> withTemp = env;
  withTemp.push_back("TMPDIR=" + temp.string());
  auto r = runProgram({TRELLIC_LAUNCHER_EXE, "-shots", freshDir("shots").string()}, withTemp);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(temp / ("trellic-" + dead + "-a8Xk3q.zip")));
  EXPECT_FALSE(std::filesystem::exists(states / ("grelt-trellic.json.tmp-" + dead + "-42")));
}

TEST(Fatal, LogsReportsAndExitsOne) {
  // EXPECT_EXIT runs the statement in a child and matches the text against its stderr; the log is
  // a file, so the parent can read the child's entry.
  EXPECT_EXIT(fatal(Error("launcher.json: boom")), ::testing::ExitedWithCode(1),
              "launcher.json: boom");
  std::string log = readFile(logPath());
  EXPECT_NE(log.find(" stopped: launcher.json: boom\n"), std::string::npos) << log;
}

TEST(Fatal, GuardTurnsAnEscapingFaultIntoAPanicEntry) {
  EXPECT_EXIT(guarded([] { throw std::runtime_error("unexpected fault"); }),
              ::testing::ExitedWithCode(1), "unexpected fault");
  std::string log = readFile(logPath());
  EXPECT_NE(log.find(" panic: unexpected fault\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" stopped: unexpected fault\n"), std::string::npos) << log;
}

TEST(Fatal, FatalSignalsEndThroughTheFatalPath) {
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
    // By default each of these signals would kill the child, and ExitedWithCode accepts only a
    // normal exit, so passing means the handler ran. Calling installGuard in the child leaves the
    // test process's own handlers alone.
    EXPECT_EXIT(
        {
          installGuard();
          std::raise(sig);
        },
        ::testing::ExitedWithCode(1), "signal: ")
        << sig;
  }
  EXPECT_NE(readFile(logPath()).find(" panic: signal: "), std::string::npos);
}

TEST(Fatal, LogEntriesAreAppendedOnePerWrite) {
  note("setup exit %d: %s", 3, "Reason");
  // An empty reason leaves two spaces after the colon, which the second search expects.
  note("setup exit %d: %s (its output: %s)", 0, "", "/x.log");
  std::string log = readFile(logPath());
  EXPECT_NE(log.find(" setup exit 3: Reason\n"), std::string::npos);
  EXPECT_NE(log.find(" setup exit 0:  (its output: /x.log)\n"), std::string::npos);
}
