/*
 * Opens pseudo-terminal masters, pipes and socket pairs with close-on-exec set by the creating
 * call itself, so a fork and exec on another thread cannot inherit a descriptor before it is
 * marked.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "term/pty_posix.h"

namespace term::sys {

int openMaster() {
  return ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
}

std::string slaveName(int master) {
  std::array<char, 128> buf{};
  if (::ptsname_r(master, buf.data(), buf.size()) != 0) return "";
  return buf.data();
}

int cloexecPipe(int fds[2]) {
  return ::pipe2(fds, O_CLOEXEC);
}

int controlPair(int fds[2]) {
  return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
}

void sendByte(int fd, char c) {
  (void)::send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace term::sys
