// The launcher under a real Wayland compositor: weston on its X11 back end under Xvfb, at output
// scale 1 and 2. What weston shows is read back from the X screen and must hold, pixel for pixel,
// the picture that a headless Draw makes at that scale: text drawn sharp at the compositor's
// scale, not drawn at 1 and magnified.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures.h"
#include "support/sandbox.h"
#include "support/xserver.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A program started with this process's environment changed by `set` (a null value removes the
// variable), its output into `log`; killed with the object.
class child {
 public:
  using settings = std::vector<std::pair<std::string, const char*>>;
  child(const std::vector<std::string>& args, const settings& set, const fs::path& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      bool replaced = false;
      for (const auto& [name, value] : set) replaced |= kv.rfind(name + "=", 0) == 0;
      if (!replaced) env.push_back(kv);
    }
    for (const auto& [name, value] : set)
      if (value) env.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::vector<std::string> owned = args;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~child() { stop(SIGKILL); }
  child(const child&) = delete;
  child& operator=(const child&) = delete;

  bool started() const { return pid_ > 0; }
  bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  void stop(int sig) {
    if (pid_ <= 0) return;
    kill(pid_, sig);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Weston's output in points; the X screen is wider by a strip where the pointer waits, away
// from every window that weston shows.
constexpr int kOutputW = 1200, kOutputH = 800, kPointerStrip = 40;

// Runs the launcher under weston at `scale` until weston shows its picture; what went wrong
// otherwise, with the launcher's and weston's own words. With `xBeside` the launcher has the X
// server too and asks for Wayland by name; else it has no X server and SDL finds Wayland.
std::string showsTheHeadlessPicture(int scale, bool xBeside) {
  testing_support::xServer x(kOutputW * scale + kPointerStrip, kOutputH * scale);
  if (x.display().empty()) return "Xvfb did not start";
  if (!testing_support::warpPointer(x.display(), kOutputW * scale + kPointerStrip / 2, 10))
    return "the pointer could not be moved";
  const fs::path runtime = testing_support::freshDir("runtime");
  chmod(runtime.c_str(), 0700);
  const fs::path westonLog = runtime.parent_path() / "weston.log";
  const fs::path launcherLog = runtime.parent_path() / "launcher.log";
  const std::string s = std::to_string(scale);
  child weston({"weston", "--backend=x11-backend.so", "--socket=trellic-test", "--no-config",
                "--use-pixman", "--idle-time=0", "--width=" + std::to_string(kOutputW),
                "--height=" + std::to_string(kOutputH), "--scale=" + s},
               {{"DISPLAY", x.display().c_str()},
                {"XDG_RUNTIME_DIR", runtime.c_str()},
                {"WAYLAND_DISPLAY", nullptr}},
               westonLog);
  if (!weston.started()) return "weston did not start";
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(runtime / "trellic-test")) {
    if (std::chrono::steady_clock::now() > until || !weston.running())
      return "weston did not open its socket: " + testing_support::readFile(westonLog);
    std::this_thread::sleep_for(50ms);
  }
  child launcher({TRELLIC_LAUNCHER_EXE},
                 {{"XDG_RUNTIME_DIR", runtime.c_str()},
                  {"WAYLAND_DISPLAY", "trellic-test"},
                  {"DISPLAY", xBeside ? x.display().c_str() : nullptr},
                  {"SDL_VIDEODRIVER", xBeside ? "wayland" : nullptr}},
                 launcherLog);
  if (!launcher.started()) return "the launcher did not start";

  const testing_support::screenPixels want = testing_support::headlessPicture(scale);
  if (want.px.empty()) return "no headless picture";
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(200ms);
    if (testing_support::holds(testing_support::grabScreen(x.display()), want)) return "";
    if (!launcher.running()) break;
  }
  launcher.stop(SIGKILL);
  return "weston never showed the picture; the launcher said: " +
         testing_support::readFile(launcherLog);
}

// A desktop without an X server: SDL finds Wayland on its own.
TEST(Wayland, WithoutAnXServerTheWindowShowsAtScaleOne) {
  EXPECT_EQ(showsTheHeadlessPicture(1, false), "");
}

// Wayland asked for by name, with an X server beside it: text is drawn at twice the pixels.
TEST(Wayland, AskedForByNameTheWindowShowsSharpAtScaleTwo) {
  EXPECT_EQ(showsTheHeadlessPicture(2, true), "");
}

}  // namespace
