#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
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
  const int fd = static_cast<int>(std::exchange(handle_, kNone));
  // A lock belongs to the open file, which what a finished setup left running may still have.
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

Status fileLock::markOwner() {
  const int fd = static_cast<int>(handle_);
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0) return os::sysError("truncate", "lock", errno);
  if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return os::sysError("write", "lock", errno);
  }
  return {};
}

}  // namespace trellic
