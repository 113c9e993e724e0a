#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ttycom.h>
#include <unistd.h>

#include <array>

#include "term/pty_posix.h"

namespace term::sys {
namespace {

// macOS has no atomic close-on-exec flag for these calls; the flag is set right after.
int closeOnExec(int fd) {
  if (fd >= 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int openMaster() {
  return closeOnExec(::posix_openpt(O_RDWR | O_NOCTTY));
}

std::string slaveName(int master) {
  std::array<char, 128> buf{};
  if (::ioctl(master, TIOCPTYGNAME, buf.data()) != 0) return "";
  return buf.data();
}

int cloexecPipe(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  if (closeOnExec(fds[0]) < 0) {
    ::close(fds[1]);
    return -1;
  }
  if (closeOnExec(fds[1]) < 0) {
    ::close(fds[0]);
    return -1;
  }
  return 0;
}

}  // namespace term::sys
