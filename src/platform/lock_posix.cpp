#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

#include "os/error.h"
#include "os/handle_posix.h"
#include "platform/lock.h"

namespace trellic {

Result<fileLock> fileLock::take(const std::string& path) {
  os::Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644));
  if (!fd.valid()) return os::sysError("open", path, errno);
  // flock, not fcntl locks: those belong to the process, so a second open in this process
  // would get the lock too, and closing any descriptor of the file would drop it.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fileLock();
    return os::sysError("lock", path, errno);
  }
  return fileLock(fd.release());
}

fileLock::fileLock(fileLock&& o) noexcept : handle_(std::exchange(o.handle_, kNone)) {}

fileLock& fileLock::operator=(fileLock&& o) noexcept {
  if (this != &o) {
    release();
    handle_ = std::exchange(o.handle_, kNone);
  }
  return *this;
}

void fileLock::release() {
  if (handle_ == kNone) return;
  ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

}  // namespace trellic
