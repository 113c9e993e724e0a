#include <utility>

#include "platform/lock.h"
#include "platform/win32.h"

namespace trellic {

Result<fileLock> fileLock::take(const std::string& path) {
  auto w = os::toWide(path);
  if (!w) return os::sysError("open", path, ERROR_INVALID_PARAMETER);
  // Shared opens, so that a virus scanner's look at the file cannot pass for a second
  // launcher; the byte-range lock is what excludes. The handle is not inheritable.
  os::Handle h(::CreateFileW(w->c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return os::sysError("open", path, ::GetLastError());
  OVERLAPPED at{};
  if (!::LockFileEx(h.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return fileLock();
    return os::sysError("lock", path, code);
  }
  return fileLock(reinterpret_cast<std::intptr_t>(h.release()));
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
  // Closing the handle releases its lock.
  ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNone)));
}

// Windows ends the setup's tree together with the launcher (its job), so a taken lock always
// belongs to a running launcher, and nobody reads the owner.
Status fileLock::markOwner() {
  return {};
}

std::vector<long> openedBy(const std::string&) {
  return {};
}

}  // namespace trellic
