// The setup's process tree on Linux. The setup is made a child subreaper, so every process it
// starts stays below it while it runs, also one that left its process group (a job of
// `set -m`, a `setpgid` child) or its session (`setsid`), and also one whose parent has ended.
// Kill then walks the tree through /proc.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/handle_posix.h"
#include "term/tree_posix.h"

namespace term::sys {
namespace {

struct procInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
};

// "pid (comm) S ppid ..." of /proc/<pid>/stat; the command name may hold blanks and
// parentheses, so the fields after it are found from its last ")".
bool readStat(pid_t pid, procInfo& info) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const os::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[512];
  const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
  if (n <= 0) return false;
  const std::string text(buf, static_cast<std::size_t>(n));
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return false;
  info.pid = pid;
  info.state = text[close + 2];
  info.parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));
  return true;
}

struct dirClose {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Every process below `root` (not `root` itself), from one pass over /proc.
std::vector<procInfo> below(pid_t root) {
  std::multimap<pid_t, procInfo> children;
  std::unique_ptr<DIR, dirClose> dir(::opendir("/proc"));
  if (!dir) return {};
  while (dirent* e = ::readdir(dir.get())) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    procInfo info;
    if (readStat(static_cast<pid_t>(std::atol(e->d_name)), info)) {
      children.emplace(info.parent, info);
    }
  }
  std::vector<procInfo> found;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    auto [from, to] = children.equal_range(p);
    for (auto it = from; it != to; ++it) {
      found.push_back(it->second);
      todo.push_back(it->second.pid);
    }
  }
  return found;
}

// Stopped or dead: it starts nothing any more.
bool frozen(const procInfo& p) {
  return p.state == 'T' || p.state == 't' || p.state == 'Z' || p.state == 'X';
}

// Long enough for a busy tree to settle; a tree that never does is killed as last seen.
constexpr auto kFreezeLimit = std::chrono::seconds(2);

}  // namespace

void adoptOrphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

void killDescendants(pid_t root) {
  // Frozen from the top down: a stopped process starts nothing, and an orphan of a process
  // that ends meanwhile is adopted by `root`, so it stays in view.
  ::kill(root, SIGSTOP);
  const auto until = std::chrono::steady_clock::now() + kFreezeLimit;
  std::vector<procInfo> tree = below(root);
  for (;;) {
    bool settled = true;
    for (const procInfo& p : tree) {
      if (frozen(p)) continue;
      settled = false;
      ::kill(p.pid, SIGSTOP);
    }
    procInfo self;
    if (readStat(root, self) && !frozen(self)) settled = false;
    if (settled || std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    tree = below(root);
  }
  for (const procInfo& p : tree) ::kill(p.pid, SIGKILL);
  ::kill(root, SIGKILL);
}

}  // namespace term::sys
