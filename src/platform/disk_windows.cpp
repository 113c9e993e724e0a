#include "base/paths.h"
#include "platform/disk.h"
#include "platform/win32.h"

namespace trellic {

Result<std::uint64_t> freeSpace(const std::string& path) {
  std::string at = cleanPath(path);
  while (!isDir(at) && !fileExists(at) && dirName(at) != at) at = dirName(at);
  auto w = os::toWide(at);
  if (!w) return os::sysError("free space", at, ERROR_INVALID_PARAMETER);
  // The caller's share: disk quotas count, as they do for the writes that follow.
  ULARGE_INTEGER avail{};
  if (!::GetDiskFreeSpaceExW(w->c_str(), &avail, nullptr, nullptr)) {
    return os::sysError("free space", at, ::GetLastError());
  }
  return static_cast<std::uint64_t>(avail.QuadPart);
}

}  // namespace trellic
