/*
 * Puts small shell scripts in place of desktop programs and lets a test steer and read them
 * through files in one shared folder. A test adds a script, sets its reply and exit status, runs
 * the code under test, waits for the `.done` file and then reads what was recorded; an earlier
 * read may find half-written files. The queue helpers hold the app's mutex while they touch
 * `later`, not while the actions run.
 */
#include <cstdlib>
#include <mutex>
#include <thread>

#include "fakes.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

namespace fakes {
namespace {

const char* const script = R"(#!/bin/sh
PATH=/usr/bin:/bin
here="${0%/*}"
name="${0##*/}"
printf '%s\0' "$@" > "$here/$name.args"
printf '%s' "$PICK_TITLE" > "$here/$name.title"
pwd > "$here/$name.pwd"
code=0
[ -f "$here/$name.status" ] && code=$(cat "$here/$name.status")
[ -f "$here/$name.reply" ] && cat "$here/$name.reply"
touch "$here/$name.done"
exit "$code"
)";

}  // namespace

Desktop::Desktop() : dir(testing_support::freshDir("bin")) {
  const char* old = std::getenv("PATH");
  oldPath_ = old ? old : "";
  testing_support::setEnv("PATH", dir.c_str());
}

Desktop::~Desktop() {
  testing_support::setEnv("PATH", oldPath_.c_str());
}

void Desktop::add(const std::string& name) {
  writeFile(dir / name, script);
  fs::permissions(dir / name, fs::perms(0755));
}

void Desktop::reply(const std::string& name, const std::string& text) {
  writeFile(dir / (name + ".reply"), text);
}

void Desktop::status(const std::string& name, int code) {
  writeFile(dir / (name + ".status"), std::to_string(code));
}

bool Desktop::waitDone(const std::string& name) {
  return eventually([&] { return fs::exists(dir / (name + ".done")); });
}

std::vector<std::string> Desktop::args(const std::string& name) {
  std::string all = readFile(dir / (name + ".args"));
  std::vector<std::string> out;
  size_t start = 0;
  // Each NUL closes one argument, so spaces and line breaks inside one survive. A run without
  // arguments gives one empty string, since printf still writes its NUL once.
  for (size_t nul; (nul = all.find('\0', start)) != std::string::npos; start = nul + 1) {
    out.push_back(all.substr(start, nul - start));
  }
  return out;
}

std::string Desktop::title(const std::string& name) {
  return readFile(dir / (name + ".title"));
}

std::string Desktop::pwd(const std::string& name) {
  std::string p = readFile(dir / (name + ".pwd"));
  if (!p.empty() && p.back() == '\n') p.pop_back();
  return p;
}

void Desktop::forget(const std::string& name) {
  for (const char* ext : {".done", ".args", ".title", ".pwd"}) fs::remove(dir / (name + ext));
}

bool eventually(const std::function<bool()>& ready) {
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool waitQueued(trellic::App& app, size_t n) {
  return eventually([&] {
    trellic::mutexLock lock(app.mu);
    return app.later.size() >= n;
  });
}

void runQueued(trellic::App& app) {
  std::vector<std::function<void()>> todo;
  {
    trellic::mutexLock lock(app.mu);
    // Swapping leaves the queue empty, and an action may lock `mu` or queue more; that waits for
    // the next call.
    todo.swap(app.later);
  }
  for (auto& fn : todo) fn();
}

}  // namespace fakes
