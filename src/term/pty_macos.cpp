#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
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

int controlPair(int fds[2]) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  const int on = 1;
  for (int i = 0; i < 2; ++i) {
    // No SIGPIPE for a send to an end that has gone: macOS has no MSG_NOSIGNAL for it.
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 ||
        ::setsockopt(fds[i], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return -1;
    }
  }
  return 0;
}

void sendByte(int fd, char c) {
  (void)::send(fd, &c, 1, MSG_DONTWAIT);
}

}  // namespace term::sys
