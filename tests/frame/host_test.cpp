#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/input.h"
#include "host/scale.h"
#include "support/sandbox.h"

extern char** environ;

namespace {

using namespace trellic;

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event wheel(float y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = y;
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

TEST(Input, APressReleasedWithinTheTickStillCounts) {
  inputCollector c;
  c.event(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 120, 80));
  c.event(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 121, 80));
  const input first = c.take();
  EXPECT_TRUE(first.pressed);
  EXPECT_EQ(first.px, 120);
  EXPECT_EQ(first.py, 80);
  EXPECT_FALSE(c.take().pressed);  // the next tick has no new press
}

// At a few frames a second a click and a move of the pointer arrive in one tick: the click
// acts where the button went down, and the pointer is where it went next from the next tick.
TEST(Input, AClickActsWhereTheButtonWentDown) {
  inputCollector c;
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 110;
  m.motion.y = 70;
  c.event(m);
  c.event(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 120, 80));
  m.motion.x = 600;
  m.motion.y = 400;
  c.event(m);
  c.event(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 600, 400));
  c.event(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 420));
  const input press = c.take();
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.px, 120);
  EXPECT_EQ(press.py, 80);
  const input next = c.take();
  EXPECT_FALSE(next.pressed);
  EXPECT_EQ(next.px, 640);
  EXPECT_EQ(next.py, 420);

  // Leaving the window after the press moves the pointer away only from the next tick on.
  c.event(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 60));
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  c.event(leave);
  EXPECT_EQ(c.take().px, 50);
  EXPECT_LT(c.take().px, 0);
}

TEST(Input, OnlyTheLeftButtonPresses) {
  inputCollector c;
  c.event(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
  EXPECT_FALSE(c.take().pressed);
}

TEST(Input, WheelAddsUpWithinATickAndStartsOver) {
  inputCollector c;
  c.event(wheel(1));
  c.event(wheel(0.5f));
  c.event(wheel(1, true));
  EXPECT_DOUBLE_EQ(c.take().wheelY, 0.5);
  EXPECT_EQ(c.take().wheelY, 0);
}

TEST(Input, PointerFollowsMotionAndLeavesWithTheWindow) {
  inputCollector c;
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 300;
  m.motion.y = 200;
  c.event(m);
  input in = c.take();
  EXPECT_EQ(in.px, 300);
  EXPECT_EQ(in.py, 200);
  EXPECT_EQ(c.take().px, 300);  // kept between ticks
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  c.event(leave);
  in = c.take();
  EXPECT_LT(in.px, -1000);
  EXPECT_LT(in.py, -1000);
}

TEST(Input, QuitAndWindowCloseAreCloseRequests) {
  for (bool viaWindow : {false, true}) {
    inputCollector c;
    EXPECT_FALSE(c.take().closeRequested);
    SDL_Event e{};
    if (viaWindow) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      e.type = SDL_QUIT;
    }
    c.event(e);
    EXPECT_TRUE(c.take().closeRequested);
  }
}

TEST(Scale, FromTheXftDpiResource) {
  struct tc {
    const char* resources;
    double want;
  } cases[] = {
      {"", 1.0},
      {"Xft.dpi:\t96\n", 1.0},
      {"Xft.dpi:\t192\n", 2.0},
      {"Xft.antialias:\t1\nXft.dpi: 144\nXft.hinting:\t1\n", 1.5},
      {"Xft.dpi:\t120", 1.25},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},
      {"Xft.dpi:\tlarge\n", 1.0},
      {"Xft.dpi:\t0\n", 1.0},
      {"Xft.dpix:\t192\n", 1.0},
      {"*dpi:\t192\n", 1.0},
  };
  for (const auto& t : cases) EXPECT_DOUBLE_EQ(xftScale(t.resources), t.want) << t.resources;
}

// The launcher run as its own process, with this test's environment changed by `set` (a null
// value removes the variable); its standard error goes to a file.
struct launcherRun {
  using settings = std::vector<std::pair<std::string, const char*>>;
  explicit launcherRun(const settings& set) {
    errPath = testing_support::freshDir("launcher") / "stderr.txt";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      bool replaced = false;
      for (const auto& [name, value] : set) replaced |= kv.rfind(name + "=", 0) == 0;
      if (!replaced) env.push_back(kv);
    }
    for (const auto& [name, value] : set)
      if (value) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    std::string exe = TRELLIC_LAUNCHER_EXE;
    char* argv[] = {exe.data(), nullptr};
    started = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
  }
  launcherRun(const launcherRun&) = delete;
  launcherRun& operator=(const launcherRun&) = delete;
  ~launcherRun() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  // Whether the process has put its own handler on `sig`, within a generous time.
  bool catches(int sig) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        if (mask & (1ull << (sig - 1))) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  int exitStatus() {
    int st = 0;
    waitpid(pid, &st, 0);
    reaped = true;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  std::filesystem::path errPath;
  pid_t pid = -1;
  bool started = false, reaped = false;
};

TEST(Window, RunsHeadlessAndATerminateSignalClosesItNormally) {
  launcherRun run(launcherRun::settings{{"SDL_VIDEODRIVER", "dummy"}});
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.catches(SIGTERM)) << "the window never came up";
  kill(run.pid, SIGTERM);
  EXPECT_EQ(run.exitStatus(), 0) << testing_support::readFile(run.errPath);
}

TEST(Window, NoDisplayIsAClearFatalError) {
  launcherRun run(launcherRun::settings{
      {"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus(), 1);
  EXPECT_NE(testing_support::readFile(run.errPath).find("no display to open the window on"),
            std::string::npos)
      << testing_support::readFile(run.errPath);
}

}  // namespace
