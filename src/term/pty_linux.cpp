#include <fcntl.h>
#include <stdlib.h>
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

}  // namespace term::sys
