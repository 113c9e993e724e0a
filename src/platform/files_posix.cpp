#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/paths.h"
#include "os/error.h"
#include "os/handle_posix.h"
#include "platform/files.h"

namespace trellic {
namespace {

// Opens `path` without ever waiting: a pipe with no writer or reader at the other end, or a
// device, would hold the open (and the launcher's start) for good. Only a regular file is
// accepted.
Result<int> openRegular(const std::string& path, int flags, unsigned mode = 0) {
  os::Fd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
  // ENXIO: a pipe that nobody reads.
  if (fd.get() < 0 && errno == ENXIO) return Error("open " + path + ": not a regular file");
  if (fd.get() < 0) return os::sysError("open", path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os::sysError("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return Error("open " + path + ": not a regular file");
  return fd.release();
}

}  // namespace

Status appendFile(const std::string& path, std::string_view data, unsigned mode) {
  auto opened = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, mode);
  if (!opened) return opened.error();
  os::Fd fd(*opened);
  // One write call per entry keeps entries from different threads apart.
  ssize_t n = ::write(fd.get(), data.data(), data.size());
  if (n < 0) return os::sysError("write", path, errno);
  return {};
}

Status writeFileWhole(const std::string& path, std::string_view data, unsigned mode) {
  os::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return os::sysError("open", path, errno);
  if (auto st = os::writeAll(fd.get(), data, path); !st) return st;
  if (::close(fd.release()) != 0) return os::sysError("close", path, errno);
  return {};
}

Status writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  std::string tmp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
  // Errors name `path`: the temporary file is ours, the path is what the user knows.
  {
    os::Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return os::sysError("open", path, errno);
    // Held until the rename: a later start sweeps only unlocked leftovers of dead launchers.
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
    Status st = os::writeAll(fd.get(), data, path);
    if (st && ::fchmod(fd.get(), mode) != 0) st = os::sysError("chmod", path, errno);
    if (st && ::fsync(fd.get()) != 0) st = os::sysError("sync", path, errno);
    if (st && ::close(fd.release()) != 0) st = os::sysError("close", path, errno);
    if (!st) {
      ::unlink(tmp.c_str());
      return st;
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return os::sysError("rename", path, e);
  }
  return {};
}

Status setMode(const std::string& path, unsigned mode) {
  if (::chmod(path.c_str(), mode) != 0) return os::sysError("chmod", path, errno);
  return {};
}

Status makeDirs(const std::string& path, unsigned mode) {
  std::string p = cleanPath(path);
  if (isDir(p)) return {};
  std::string parent = dirName(p);
  if (parent != p && !isDir(parent)) {
    if (auto st = makeDirs(parent, mode); !st) return st;
  }
  if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST) return os::sysError("mkdir", p, errno);
  if (!isDir(p)) return os::sysError("mkdir", p, ENOTDIR);
  return {};
}

Result<std::string> readWholeFile(const std::string& path) {
  auto opened = openRegular(path, O_RDONLY);
  if (!opened) return opened.error();
  os::Fd fd(*opened);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os::sysError("read", path, errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

bool removeIfAbandoned(const std::string& path, long pid) {
  // EPERM: the process runs under another user.
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return false;
  os::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace trellic
