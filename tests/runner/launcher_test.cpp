// The real program with "-build": a headless window, the embedded manifest, a loopback code
// host, and the window closed by a termination signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.h"
#include "base/stamps.h"
#include "sample.h"
#include "support/sandbox.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace buildtest;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The launcher running with "-build"; killed if a test leaves it behind.
class Launcher {
 public:
  explicit Launcher(const fs::path& output) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::string exe = TRELLIC_LAUNCHER_EXE;
    std::vector<char*> argv{exe.data(), const_cast<char*>("-build"), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Launcher() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended; its wait status then in `status`.
  bool ended(int& status) {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = 0;
    return true;
  }

 private:
  pid_t pid_ = 0;
};

struct RealLauncher : ::testing::Test {
  testing_support::HttpServer srv;
  fs::path root, game, buildDir, output;
  int status = -1;
  pid_t setupGroup = 0;       // killed at the end, so a failing test leaves nothing behind
  std::vector<pid_t> strays;  // the same

  void SetUp() override {
    testing_support::setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
    root = freshDir("root");
    game = freshDir("game");
    writeFile(game / "GRELT.EXE", "MZ");
    buildDir = root / "grelt-trellic";
    output = freshDir("out") / "launcher.txt";
    writeFile(trellic::statePath("grelt-trellic"),
              "{\"root\": \"" + root.string() + "\", \"game\": \"" + game.string() +
                  "\", \"built\": \"\", \"picked\": [\"pc\"]}");
    serveRepo(srv, "plenwick/trellic-toolchain", "main", {{"README", "tools\n"}});
  }
  void TearDown() override {
    if (setupGroup > 0) ::kill(-setupGroup, SIGKILL);
    for (pid_t p : strays) ::kill(p, SIGKILL);
  }
  void project(const std::string& body) {
    serveRepo(srv, "plenwick/grelt-trellic", trellic::commit, {{"setup.sh", setupScript(body)}});
  }
  // Waits for `cond` while the launcher runs; false when it ended first or time ran out.
  bool whileRunning(Launcher& l, const std::function<bool()>& cond) {
    return eventually([&] { return cond() || l.ended(status); }) && cond();
  }
};

TEST_F(RealLauncher, BuildsAtOnceToTheDoneScreen) {
  project("step 1 1 'Building'\nlauncher");
  Launcher l(output);
  ASSERT_GT(l.pid(), 0);
  // The end step saves the built revision on the frame loop, right before the done screen.
  ASSERT_TRUE(whileRunning(l, [&] {
    return readFile(trellic::statePath("grelt-trellic")).find(trellic::commit) != std::string::npos;
  })) << readFile(output);
  EXPECT_EQ(readFile(buildDir / "args.txt"),
            "--yes\n--game-dir\n" + game.string() + "\n--targets\npc\n");
  ASSERT_EQ(::kill(l.pid(), SIGTERM), 0);
  ASSERT_TRUE(eventually([&] { return l.ended(status); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << readFile(output);
}

TEST_F(RealLauncher, ClosingTheWindowKillsTheRunningSetup) {
  // The terminal's hang-up at the launcher's exit must not be what stops the setup.
  project(R"sh(
trap '' HUP
echo $$ > pids
sleep 300 & echo $! >> pids
( sleep 300 & echo $! >> pids; wait ) &
while [ "$(wc -l < pids)" -lt 3 ]; do sleep 0.05; done
touch ready
wait
)sh");
  Launcher l(output);
  ASSERT_GT(l.pid(), 0);
  ASSERT_TRUE(whileRunning(l, [&] { return fs::exists(buildDir / "ready"); })) << readFile(output);
  std::vector<pid_t> pids = readPids(buildDir / "pids");
  ASSERT_EQ(pids.size(), 3u);
  setupGroup = pids[0];
  ASSERT_EQ(::kill(l.pid(), SIGTERM), 0);
  ASSERT_TRUE(eventually([&] { return l.ended(status); }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << readFile(output);
  EXPECT_TRUE(eventually([&] { return !groupAlive(pids[0]); }));
  for (pid_t p : pids) EXPECT_FALSE(alive(p)) << p;
}

// The parent of the process `pid`, from /proc; 0 when it is gone.
pid_t parentOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// A launcher that ends at once (a crash, the out-of-memory killer, kill -9) takes the setup's
// whole tree with it: also what ignores hang-up and terminate signals, and what left the
// setup's process group or session. The next start builds as usual.
TEST_F(RealLauncher, AKilledLauncherTakesTheSetupsWholeTreeAlong) {
  project(R"sh(
trap '' HUP TERM
echo $$ > pids
setsid sh -c 'trap "" HUP TERM; exec sleep 300' & echo $! >> pids
set -m; sleep 300 & echo $! >> pids; set +m
( setsid sleep 300 & echo $! >> pids )
perl -e '$SIG{HUP} = $SIG{TERM} = "IGNORE"; setpgrp(0, 0); sleep 300' & echo $! >> pids
while [ "$(wc -l < pids)" -lt 5 ]; do sleep 0.05; done
touch ready
wait
)sh");
  {
    Launcher l(output);
    ASSERT_GT(l.pid(), 0);
    ASSERT_TRUE(whileRunning(l, [&] { return fs::exists(buildDir / "ready"); }))
        << readFile(output);
    strays = readPids(buildDir / "pids");
    ASSERT_EQ(strays.size(), 5u);
    ASSERT_EQ(::kill(l.pid(), SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return l.ended(status); }));
  }
  for (pid_t p : strays) EXPECT_TRUE(eventually([&] { return !alive(p); })) << p;

  fs::remove(buildDir / "ready");
  project("launcher");
  Launcher again(output);
  ASSERT_TRUE(whileRunning(again, [&] {
    return readFile(trellic::statePath("grelt-trellic")).find(trellic::commit) != std::string::npos;
  })) << readFile(output);
}

// What outlives its launcher all the same (here its guard was killed with it) keeps holding
// the build folder's lock: the next start says so, and builds nothing until it has ended.
TEST_F(RealLauncher, WhatOutlivesItsLauncherKeepsTheNextBuildOut) {
  project(R"sh(
trap '' HUP TERM
echo $$ > pids
setsid sh -c 'trap "" HUP TERM; exec sleep 300' & echo $! >> pids
while [ "$(wc -l < pids)" -lt 2 ]; do sleep 0.05; done
touch ready
wait
)sh");
  {
    Launcher l(output);
    ASSERT_GT(l.pid(), 0);
    ASSERT_TRUE(whileRunning(l, [&] { return fs::exists(buildDir / "ready"); }))
        << readFile(output);
    strays = readPids(buildDir / "pids");
    ASSERT_EQ(strays.size(), 2u);
    const pid_t guard = parentOf(strays[0]);
    ASSERT_GT(guard, 1);
    ASSERT_NE(guard, l.pid()) << "the setup runs below a guard of its own";
    ASSERT_EQ(::kill(guard, SIGKILL), 0);
    ASSERT_EQ(::kill(l.pid(), SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return l.ended(status); }));
  }
  // The setup goes with its guard; what left its session stays.
  EXPECT_TRUE(eventually([&] { return !alive(strays[0]); }));
  const pid_t escaped = strays[1];
  ASSERT_TRUE(alive(escaped));

  auto made = trellic::newApp(false);
  ASSERT_TRUE(made) << made.error().text();
  trellic::App& app = **made;
  const std::string busy =
      "An earlier build of this folder is still running (process " + std::to_string(escaped) + ").";
  EXPECT_EQ(app.msg, busy);
  const int asked = srv.requests();
  app.build();
  EXPECT_EQ(app.msg, busy);
  EXPECT_EQ(app.scr, trellic::scrStart);
  EXPECT_EQ(srv.requests(), asked);

  ::kill(escaped, SIGKILL);
  ASSERT_TRUE(eventually([&] { return !alive(escaped); }));
  app.msg.clear();
  app.build();
  EXPECT_EQ(app.msg, "");
  EXPECT_EQ(app.scr, trellic::scrWork);
  app.cancel();
  EXPECT_TRUE(app.awaitRunEnd(patience));
}

}  // namespace
