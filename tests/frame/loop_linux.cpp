// The frame loop on a real X server, where it sleeps while nothing happens: what a background
// task hands it wakes it at once, and the ticks it sleeps through count as they pass.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "host/loop.h"
#include "support/fake_services.h"
#include "support/sandbox.h"
#include "support/xserver.h"

namespace {

using namespace trellic;
using namespace std::chrono_literals;

// Ends the test program when a test outlives its time: a loop that nobody wakes would wait for
// ever.
class watchdog {
 public:
  watchdog()
      : t_([this] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, 60s, [this] { return done_; })) {
            std::fputs("the frame loop was not woken\n", stderr);
            std::_Exit(1);
          }
        }) {}
  ~watchdog() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    t_.join();
  }
  watchdog(const watchdog&) = delete;
  watchdog& operator=(const watchdog&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread t_;
};

// A window on an X server of its own, and a record that draws into it with the embedded fonts.
struct onScreen {
  testing_support::xServer x;
  SDL_Window* window = nullptr;
  std::unique_ptr<App> app = std::make_unique<App>();

  onScreen() {
    if (x.display().empty()) return;
    testing_support::setEnv("SDL_VIDEODRIVER", nullptr);
    testing_support::setEnv("DISPLAY", x.display().c_str());
    // As the launcher's own window: drawn in memory, no OpenGL context behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("loop", 0, 0, 900, 580, SDL_WINDOW_SHOWN);
    EXPECT_TRUE(loadFonts(*app).ok());
    app->sys = std::make_unique<testing_support::FakeServices>();
    app->m.Title = "Grelt";
    app->m.Game.Name = "Grelt";
    app->m.Choices = {{"pc", "This computer", ""}};
  }
  ~onScreen() {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    testing_support::setEnv("DISPLAY", nullptr);
    testing_support::setEnv("SDL_VIDEODRIVER", "dummy");
  }
  onScreen(const onScreen&) = delete;
  onScreen& operator=(const onScreen&) = delete;
};

pid_t threadId() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

// The scheduling state of thread `tid` of this process ('R' running, 'S' sleeping, ...).
char stateOf(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto paren = all.rfind(')');
  return paren == std::string::npos || paren + 2 >= all.size() ? '?' : all[paren + 2];
}

// Waits until thread `tid` has slept for a while without a break: the loop waits for events.
void awaitSleep(pid_t tid) {
  int quiet = 0;
  while (quiet < 5) {
    quiet = stateOf(tid) == 'S' ? quiet + 1 : 0;
    std::this_thread::sleep_for(40ms);
  }
}

bool drew(const App& app, const std::string& text) {
  for (const drawCmd& c : app.cmds) {
    if (c.s == text) return true;
  }
  return false;
}

// The choose screen has nothing due: without a wake-up the loop would never run the action.
TEST(Loop, AQueuedActionWakesASleepingLoop) {
  onScreen s;
  if (!s.window) GTEST_SKIP() << "no X server to open a window on";
  watchdog dog;
  s.app->scr = scrChoose;
  const pid_t ui = threadId();
  std::thread task;
  std::atomic<bool> ran{false};
  loopHooks hooks;
  hooks.sleeping = [&] {
    if (task.joinable()) return;
    task = std::thread([&] {
      awaitSleep(ui);
      s.app->ui([&] {
        ran = true;
        s.app->quitting = true;
      });
    });
  };
  EXPECT_TRUE(runLoop(*s.app, s.window, hooks).ok());
  task.join();
  EXPECT_TRUE(ran);
}

TEST(Loop, BackgroundNewsWakesASleepingLoopAndShowsInTheNextFrame) {
  onScreen s;
  if (!s.window) GTEST_SKIP() << "no X server to open a window on";
  watchdog dog;
  s.app->scr = scrDone;
  const pid_t ui = threadId();
  std::thread task;
  bool shown = false;
  loopHooks hooks;
  hooks.sleeping = [&] {
    if (!task.joinable()) {
      // As the release check tells what it found.
      task = std::thread([&] {
        awaitSleep(ui);
        {
          mutexLock lock(s.app->mu);
          s.app->newTag = "v9.9.9";
          s.app->newURL = "https://example.org/v9.9.9";
          ++s.app->news;
        }
        s.app->nudge();
      });
    } else if (!shown && drew(*s.app, "v9.9.9 is out: download")) {
      shown = true;
      s.app->ui([&] { s.app->quitting = true; });
    }
  };
  EXPECT_TRUE(runLoop(*s.app, s.window, hooks).ok());
  task.join();
  EXPECT_TRUE(shown);
}

// The picker has nothing due either: the loop sleeps between the two letters, and the second
// letter, typed more than a second after the first, starts a new search, as it does in a loop
// that never sleeps.
TEST(Loop, TheTicksSleptThroughCountForTheTypedTitle) {
  onScreen s;
  if (!s.window) GTEST_SKIP() << "no X server to open a window on";
  watchdog dog;
  s.app->games =
      std::vector<entry>{{"o/a", "Alpha", "PC"}, {"o/g", "Grelt", "PC"}, {"o/z", "Zeta", "PC"}};
  s.app->isBuilt = {false, false, false};
  s.app->toPicker();
  const pid_t ui = threadId();
  std::thread task;
  std::atomic<int> focus{-1};
  loopHooks hooks;
  hooks.sleeping = [&] {
    focus = s.app->listFocus;
    if (task.joinable()) return;
    task = std::thread([&] {
      auto typeText = [](const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
        SDL_PushEvent(&e);
      };
      awaitSleep(ui);
      typeText("g");
      while (focus != 1) std::this_thread::sleep_for(10ms);
      std::this_thread::sleep_for(1500ms);
      awaitSleep(ui);
      typeText("z");
      // Taken no later than the letter, which came first.
      s.app->ui([&] { s.app->quitting = true; });
    });
  };
  EXPECT_TRUE(runLoop(*s.app, s.window, hooks).ok());
  task.join();
  EXPECT_EQ(s.app->listFocus, 2) << "\"gz\" would have kept the focus on Grelt";
}

}  // namespace
