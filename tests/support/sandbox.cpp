/*
 * Gives a test program its own folder tree and environment, built once and removed at exit. main
 * asks for the root before anything else, and the one-time initialiser there creates the folders
 * and then points the environment variables at them. Later folders for single tests are numbered
 * below the same root. The process id stored during set-up ties the clean-up to the process that
 * built the tree.
 */
#include "support/sandbox.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

fs::path makeRoot() {
  const char* base = std::getenv("TMPDIR");
  // The caller's TMPDIR counts here, because sandboxRoot replaces it only after this has run;
  // unset or empty means /tmp.
  fs::path dir = fs::path(base && *base ? base : "/tmp") / "trellic-test-XXXXXX";
  std::string tmpl = dir.string();
  // mkdtemp overwrites the six X in place, so it needs a writable string, which then holds the
  // real name.
  if (!mkdtemp(tmpl.data())) {
    std::abort();
  }
  return fs::path(tmpl);
}

pid_t ownerPid = 0;

// Registered with atexit; a forked child that exits through exit() must not remove it.
void removeRoot() {
  if (getpid() != ownerPid) return;
  std::error_code ec;
  fs::remove_all(sandboxRoot(), ec);
}

}  // namespace

const fs::path& sandboxRoot() {
  // Never destroyed: the clean-up registered with atexit still reads it.
  static const fs::path& root = *new fs::path([] {
    fs::path r = makeRoot();
    // Set before removeRoot is registered, since removeRoot compares against it.
    ownerPid = getpid();
    std::atexit(removeRoot);
    fs::create_directories(r / "home");
    fs::create_directories(r / "config");
    fs::create_directories(r / "data");
    fs::create_directories(r / "tmp");
    setEnv("HOME", (r / "home").c_str());
    setEnv("XDG_CONFIG_HOME", (r / "config").c_str());
    setEnv("XDG_DATA_HOME", (r / "data").c_str());
    setEnv("TMPDIR", (r / "tmp").c_str());
    setEnv("AppData", (r / "config").c_str());
    setEnv("SDL_VIDEODRIVER", "dummy");
    setEnv("DISPLAY", nullptr);
    setEnv("WAYLAND_DISPLAY", nullptr);
    setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_RAW_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
    return r;
  }());
  return root;
}

fs::path freshDir(const std::string& hint) {
  static std::atomic<int> n{0};
  // The counter is shared by all hints: "zip" then "zeros" give zip-0 and zeros-1.
  fs::path p = sandboxRoot() / "work" / (hint + "-" + std::to_string(n++));
  fs::create_directories(p);
  return p;
}

void writeFile(const fs::path& p, const std::string& data) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void setEnv(const char* name, const char* value) {
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace testing_support

int main(int argc, char** argv) {
  testing_support::sandboxRoot();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
