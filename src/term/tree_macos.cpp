#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "term/tree_posix.h"

namespace term::sys {

// macOS has no child subreaper and no parent-death signal; its setup's tree is reached through
// the process group alone.
void adoptOrphans() {}

bool endWithParent(pid_t parent) {
  return ::getppid() == parent;
}

void killDescendants() {}

void closeAllBut(const int* keep, int n) {
  rlimit lim{};
  int most = 1 << 16;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    most = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 1 << 20));
  }
  for (int fd = 3; fd < most; ++fd) {
    if (std::find(keep, keep + n, fd) == keep + n) ::close(fd);
  }
}

}  // namespace term::sys
