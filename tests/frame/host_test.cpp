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

#include "host/attention.h"
#include "host/input.h"
#include "host/scale.h"
#include "host/taskbar.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "x11_probe.h"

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

TEST(Input, TheWindowsCloseIsACloseRequestForItsTickAndAQuitIsTheSystems) {
  for (bool viaWindow : {false, true}) {
    inputCollector c;
    input in = c.take();
    EXPECT_FALSE(in.closeRequested);
    EXPECT_FALSE(in.quit);
    SDL_Event e{};
    if (viaWindow) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
    } else {
      e.type = SDL_QUIT;
    }
    c.event(e);
    in = c.take();
    EXPECT_EQ(in.closeRequested, viaWindow);
    EXPECT_EQ(in.quit, !viaWindow);
    // A close is asked once; a second one is a second click on the close button.
    EXPECT_FALSE(c.take().closeRequested);
  }
}

TEST(Input, APressRemembersHowManyKeysCameBeforeIt) {
  inputCollector c;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  c.event(key);
  c.event(press);
  c.event(key);
  c.event(press);  // a second press waits; the first one's place stands
  input in = c.take();
  EXPECT_TRUE(in.pressed);
  EXPECT_EQ(in.keys.size(), 2u);
  EXPECT_EQ(in.keysBeforePress, 1u);
  c.event(press);
  EXPECT_EQ(c.take().keysBeforePress, 0u);
}

SDL_Event keyDown(SDL_Keycode k, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event typed(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  return e;
}

TEST(Input, KeysAndTypedTextInTheirOrderForOneTick) {
  inputCollector c;
  c.event(keyDown(SDLK_TAB));
  c.event(keyDown(SDLK_TAB, KMOD_LSHIFT));
  c.event(keyDown(SDLK_KP_ENTER));
  c.event(keyDown(SDLK_SPACE, KMOD_NONE, true));
  c.event(typed(" "));
  c.event(keyDown(SDLK_a));  // letters come as typed text
  c.event(typed("Gr\xC3\xA9"));
  c.event(keyDown(SDLK_TAB, KMOD_LALT));  // the desktop's shortcuts are not the screens'
  c.event(keyDown(SDLK_END, KMOD_RCTRL));
  c.event(keyDown(SDLK_F5));
  for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_RETURN, SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT,
                        SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_HOME, SDLK_END}) {
    c.event(keyDown(k));
  }
  const input in = c.take();
  struct want {
    key k;
    bool shift = false, repeat = false;
    std::string text{};
  };
  const std::vector<want> all{{key::tab},
                              {key::tab, true},
                              {key::enter},
                              {key::space, false, true},
                              {key::text, false, false, " "},
                              {key::text, false, false, "Gr\xC3\xA9"},
                              {key::escape},
                              {key::enter},
                              {key::up},
                              {key::down},
                              {key::left},
                              {key::right},
                              {key::pageUp},
                              {key::pageDown},
                              {key::home},
                              {key::end}};
  ASSERT_EQ(in.keys.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(in.keys[i].k, all[i].k) << i;
    EXPECT_EQ(in.keys[i].shift, all[i].shift) << i;
    EXPECT_EQ(in.keys[i].repeat, all[i].repeat) << i;
    EXPECT_EQ(in.keys[i].text, all[i].text) << i;
  }
  EXPECT_TRUE(c.take().keys.empty());  // the next tick starts with none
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
  const std::string said = testing_support::readFile(run.errPath);
  EXPECT_NE(said.find("no display to open the window on"), std::string::npos) << said;
  // It says what a user can do, and not how to start a window nobody would see.
  EXPECT_NE(said.find("Start the launcher from your desktop session"), std::string::npos) << said;
  EXPECT_NE(said.find("-shots"), std::string::npos) << said;
  EXPECT_EQ(said.find("SDL_VIDEODRIVER"), std::string::npos) << said;
}

// An X server of its own for one test: Xvfb on a display number it picks itself.
struct Xvfb {
  pid_t pid = -1;
  std::string display;  // ":<n>", empty when it did not start

  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd",  fd,          "-screen",
                                  "0",    "1024x768x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool started = posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (!started) {
      pid = -1;
      close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it is ready for clients.
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (!number.empty()) display = ":" + number;
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
};

// The window's side of the attention test: what a window manager sees of the urgency hint at
// each step, as "before=0 asked=1 once=1 again=0", or "error: ..." when a step fails.
std::string attentionSteps(const std::string& display) {
  testing_support::setEnv("DISPLAY", display.c_str());
  testing_support::setEnv("SDL_VIDEODRIVER", "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("error: ") + SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  if (!window) return std::string("error: ") + SDL_GetError();
  const unsigned long xw = testing_support::x11Window(window);
  if (xw == 0) return "error: no X window";
  // The user turns to another program: the window loses the focus.
  if (!testing_support::takeFocusAway(display)) return "error: no display";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    SDL_PumpEvents();
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) break;
    if (std::chrono::steady_clock::now() > deadline) return "error: the window kept the focus";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto seen = [&] { return testing_support::urgentHint(display, xw) ? "1" : "0"; };

  // What the window asks reaches the server with the next tick's events.
  App app;
  auto tick = [&] {
    askAttention(app, window);
    SDL_PumpEvents();
  };
  tick();
  std::string steps = std::string("before=") + seen();
  app.attention = true;
  tick();
  steps += std::string(" asked=") + seen() + " once=" + (app.attention ? "0" : "1");
  // Once the hint is gone, it stays gone until another build ends unseen.
  SDL_FlashWindow(window, SDL_FLASH_CANCEL);
  SDL_PumpEvents();
  if (testing_support::urgentHint(display, xw)) return "error: the hint did not go";
  tick();
  steps += std::string(" again=") + seen();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return steps;
}

TEST(Window, AnUnseenEndAsksTheWindowManagerForAttentionOnce) {
  Xvfb x;
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  const auto child = testing_support::runInChild([&] { return attentionSteps(x.display); });
  EXPECT_EQ(child.status, 0);
  // Nothing asked, nothing shown; asked, the hint is on and the request used up; asked no more
  // after that, it stays off.
  EXPECT_EQ(child.out, "before=0 asked=1 once=1 again=0");
}

// The window's side of the close test: the events one tick collects after a window manager's
// close and after a terminate signal, as "close=1 quit=0 | close=0 quit=1", or "error: ...".
std::string closeSteps(const std::string& display) {
  testing_support::setEnv("DISPLAY", display.c_str());
  testing_support::setEnv("SDL_VIDEODRIVER", "x11");
  closeIsNotQuit();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("error: ") + SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  if (!window) return std::string("error: ") + SDL_GetError();
  const unsigned long xw = testing_support::x11Window(window);
  if (xw == 0) return "error: no X window";
  auto collect = [&](auto ready) {
    inputCollector c;
    input in;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready(in) && std::chrono::steady_clock::now() < deadline) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) c.event(e);
      const input tick = c.take();
      in.closeRequested = in.closeRequested || tick.closeRequested;
      in.quit = in.quit || tick.quit;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A little longer, for a quit that would follow the close.
    for (int i = 0; i < 20; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) c.event(e);
      in.quit = in.quit || c.take().quit;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string("close=") + (in.closeRequested ? "1" : "0") +
           " quit=" + (in.quit ? "1" : "0");
  };
  if (!testing_support::askToClose(display, xw)) return "error: no display";
  std::string steps = collect([](const input& in) { return in.closeRequested; });
  ::kill(::getpid(), SIGTERM);
  steps += " | " + collect([](const input& in) { return in.quit; });
  SDL_DestroyWindow(window);
  SDL_Quit();
  return steps;
}

TEST(Window, TheCloseButtonIsAskedOfTheRecordAndOnlyASignalQuits) {
  Xvfb x;
  ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
  const auto child = testing_support::runInChild([&] { return closeSteps(x.display); });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, "close=1 quit=0 | close=0 quit=1");
}

TEST(Taskbar, TheButtonCountsFinishedStepsAndMovesWhileTheCountIsUnknown) {
  EXPECT_EQ(taskbarStateOf({}), taskbarState{});
  EXPECT_EQ(taskbarStateOf({.running = true, .step = 0, .steps = 0, .stepText = "Getting"}),
            taskbarState{.k = taskbarState::moving});
  EXPECT_EQ(taskbarStateOf({.running = true, .step = 4, .steps = 11, .stepText = "x"}),
            (taskbarState{.k = taskbarState::share, .done = 3, .total = 11}));
  EXPECT_EQ(taskbarStateOf({.running = true, .step = 0, .steps = 11, .stepText = "x"}),
            (taskbarState{.k = taskbarState::share, .done = 0, .total = 11}));
  EXPECT_EQ(taskbarStateOf({.running = true, .step = 14, .steps = 11, .stepText = "x"}),
            (taskbarState{.k = taskbarState::share, .done = 11, .total = 11}));
}

}  // namespace
