#include <errno.h>
#include <sys/statvfs.h>

#include "base/paths.h"
#include "os/error.h"
#include "platform/disk.h"

namespace trellic {

Result<std::uint64_t> freeSpace(const std::string& path) {
  std::string at = cleanPath(path);
  while (!isDir(at) && !fileExists(at) && dirName(at) != at) at = dirName(at);
  struct statvfs fs {};
  if (::statvfs(at.c_str(), &fs) != 0) return os::sysError("statvfs", at, errno);
  // f_bavail leaves out the blocks kept for the administrator, which the user can't fill.
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

}  // namespace trellic
