/*
 * Closes a descriptor before taking its replacement, and repeats write until the view is empty or
 * an error other than EINTR stops it.
 */
#include "os/handle_posix.h"

#include <errno.h>
#include <unistd.h>

#include "os/error.h"

namespace os {

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

trellic::Status writeAll(int fd, std::string_view data, std::string_view path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return sysError("write", path, errno);
    }
    // If write takes 3 of 10 bytes, the next pass starts at the fourth.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace os
