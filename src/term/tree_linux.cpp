// The setup's process tree on Linux. Its guard is made a child subreaper, so every process the
// setup starts stays below the guard while the setup runs, also one that left its process group
// (a job of `set -m`, a `setpgid` child) or its session (`setsid`), and also one whose parent
// has ended. Killing walks that tree through /proc.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

#include "term/tree_posix.h"

namespace term::sys {
namespace {

struct procInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
};

// `v` in decimal at `out`; returns the end.
char* putNumber(char* out, long v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

// "pid (comm) S ppid ..." of /proc/<pid>/stat; the command name may hold blanks and
// parentheses, so the fields after it are found from its last ")".
bool readStat(pid_t pid, procInfo& info) {
  char path[48] = "/proc/";
  char* end = putNumber(path + 6, pid);
  for (const char* s = "/stat"; *s;) *end++ = *s++;
  *end = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return false;
  ssize_t close = n - 1;
  while (close >= 0 && buf[close] != ')') --close;
  if (close < 0 || close + 4 >= n) return false;
  info.pid = pid;
  info.state = buf[close + 2];
  long parent = 0;
  for (ssize_t i = close + 4; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) {
    parent = parent * 10 + (buf[i] - '0');
  }
  info.parent = static_cast<pid_t>(parent);
  return true;
}

// The processes of the system, in memory taken straight from it rather than from the heap.
class processTable {
 public:
  processTable() {
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) all_ = static_cast<procInfo*>(p);
  }
  ~processTable() {
    if (all_) ::munmap(all_, kBytes);
  }
  processTable(const processTable&) = delete;
  processTable& operator=(const processTable&) = delete;

  bool usable() const { return all_ != nullptr; }

  // Every process below `root` (not `root` itself), from one pass over /proc; they stay valid
  // until the next call.
  const procInfo* below(pid_t root, std::size_t& count) {
    count = 0;
    const std::size_t n = list();
    // Sorted by parent, so the children of each process are one run; the processes found
    // are gathered behind the table, breadth first.
    std::sort(all_, all_ + n,
              [](const procInfo& a, const procInfo& b) { return a.parent < b.parent; });
    procInfo* found = all_ + n;
    const std::size_t room = kEntries - n;
    const auto byParent = [](const procInfo& p, pid_t v) { return p.parent < v; };
    for (std::size_t next = 0;; ++next) {
      const pid_t parent = next == 0 ? root : found[next - 1].pid;
      for (procInfo* c = std::lower_bound(all_, all_ + n, parent, byParent);
           c < all_ + n && c->parent == parent && count < room; ++c) {
        found[count++] = *c;
      }
      if (next >= count) break;
    }
    return found;
  }

 private:
  static constexpr std::size_t kEntries = std::size_t{1} << 20;
  static constexpr std::size_t kBytes = kEntries * sizeof(procInfo);

  // Reads /proc into the table's front; returns how many processes it holds.
  std::size_t list() {
    const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    std::size_t n = 0;
    alignas(8) char buf[8192];
    for (;;) {
      const long got = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* e = reinterpret_cast<const dirent64*>(buf + at);
        at += e->d_reclen;
        long pid = 0;
        const char* c = e->d_name;
        for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
        if (c == e->d_name || *c != '\0' || n >= kEntries / 2) continue;
        if (readStat(static_cast<pid_t>(pid), all_[n])) ++n;
      }
    }
    ::close(dir);
    return n;
  }

  procInfo* all_ = nullptr;
};

// Stopped or dead: it starts nothing any more.
bool frozen(const procInfo& p) {
  return p.state == 'T' || p.state == 't' || p.state == 'Z' || p.state == 'X';
}

long nowNanos() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

// Long enough for a busy tree to settle; a tree that never does is killed as last seen.
constexpr long kFreezeNanos = 2000000000L;

void closeRange(unsigned from, unsigned to) {
  if (from > to) return;
  if (::syscall(SYS_close_range, from, to, 0) == 0) return;
  // Kernels before 5.9: one by one, up to the process's limit.
  rlimit lim{};
  unsigned most = 1u << 16;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    most = static_cast<unsigned>(std::min<rlim_t>(lim.rlim_cur, 1u << 20));
  }
  for (unsigned fd = from; fd <= to && fd < most; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace

void adoptOrphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

bool endWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  // A parent that ended before the call above sent nothing.
  return ::getppid() == parent;
}

void killDescendants() {
  processTable table;
  if (!table.usable()) return;
  const pid_t self = ::getpid();
  // Frozen from the top down: a stopped process starts nothing, and an orphan of a process
  // that ends meanwhile is adopted by the caller, so it stays in view.
  const long until = nowNanos() + kFreezeNanos;
  std::size_t count = 0;
  const procInfo* tree = table.below(self, count);
  for (;;) {
    bool settled = true;
    for (std::size_t i = 0; i < count; ++i) {
      if (frozen(tree[i])) continue;
      settled = false;
      ::kill(tree[i].pid, SIGSTOP);
    }
    if (settled || nowNanos() >= until) break;
    const timespec pause{0, 200000};
    ::nanosleep(&pause, nullptr);
    tree = table.below(self, count);
  }
  for (std::size_t i = 0; i < count; ++i) ::kill(tree[i].pid, SIGKILL);
}

void closeAllBut(const int* keep, int n) {
  int sorted[8];
  int m = 0;
  for (int i = 0; i < n && m < 8; ++i) {
    if (keep[i] >= 3) sorted[m++] = keep[i];
  }
  std::sort(sorted, sorted + m);
  unsigned from = 3;
  for (int i = 0; i < m; ++i) {
    const auto k = static_cast<unsigned>(sorted[i]);
    if (k < from) continue;
    if (k > from) closeRange(from, k - 1);
    from = k + 1;
  }
  closeRange(from, ~0u);
}

}  // namespace term::sys
