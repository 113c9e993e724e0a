#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "base/paths.h"
#include "fetch/file.h"
#include "os/error.h"
#include "os/handle_posix.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace trellic {
namespace {

int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

Result<outFile> outFile::create(const std::string& path, unsigned mode) {
  // Without waiting: a pipe or a device where a file belongs would block the open for good.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, mode);
  // ENXIO: a pipe that nobody reads.
  if (fd < 0 && errno == ENXIO) return Error("open " + path + ": not a regular file");
  if (fd < 0) return os::sysError("open", path, errno);
  outFile f(fd, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return os::sysError("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return Error("open " + path + ": not a regular file");
  f.modeNow_ = st.st_mode & 07777;
  return f;
}

outFile::outFile(outFile&& o) noexcept
    : handle_(std::exchange(o.handle_, -1)), path_(std::move(o.path_)), modeNow_(o.modeNow_) {}

outFile::~outFile() {
  if (handle_ >= 0) ::close(descriptor(handle_));
}

Status outFile::write(std::string_view data) {
  return os::writeAll(descriptor(handle_), data, path_);
}

Status outFile::setMode(unsigned mode) {
  // A file just made has the bits it was opened with, unless the process's mask took some.
  if (mode == modeNow_) return {};
  if (::fchmod(descriptor(handle_), mode) != 0) return os::sysError("chmod", path_, errno);
  modeNow_ = mode;
  return {};
}

Status outFile::close() {
  if (::close(descriptor(std::exchange(handle_, -1))) != 0)
    return os::sysError("close", path_, errno);
  return {};
}

Result<tempFile> tempFile::create(std::string_view pattern) {
  size_t star = pattern.rfind('*');
  std::string prefix(pattern.substr(0, star == std::string_view::npos ? pattern.size() : star));
  std::string suffix(star == std::string_view::npos ? "" : pattern.substr(star + 1));
  // The process id lets a later start tell the leftover of a killed launcher from the file of
  // one that still runs; the lock says the same across process-id namespaces.
  std::string path = joinPath(tempDir(), prefix + std::to_string(::getpid()) + "-XXXXXX" + suffix);
  int fd = ::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return os::sysError("open", path, errno);
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  return tempFile(fd, std::move(path));
}

tempFile::tempFile(tempFile&& o) noexcept
    : handle_(std::exchange(o.handle_, -1)), path_(std::move(o.path_)) {}

tempFile::~tempFile() {
  if (handle_ < 0) return;
  ::close(descriptor(handle_));
  ::unlink(path_.c_str());
}

Status tempFile::write(std::string_view data) {
  return os::writeAll(descriptor(handle_), data, path_);
}

}  // namespace trellic
