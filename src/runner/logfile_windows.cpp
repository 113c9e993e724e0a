#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include "platform/win32.h"
#include "runner/logs.h"

namespace trellic {

Result<logFile> createLog(const std::string& path) {
  auto w = os::toWide(path);
  if (!w) return os::sysError("open", path, ERROR_INVALID_PARAMETER);
  // A new file only; without security attributes the handle is not inherited, so the setup's
  // processes never hold the log.
  os::Handle h(::CreateFileW(w->c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return os::sysError("open", path, ::GetLastError());
  // Binary, so line feeds stay single.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_WRONLY | _O_BINARY);
  if (fd < 0) return Error("open " + path + ": too many open files");
  h.release();
  std::FILE* f = ::_fdopen(fd, "wb");
  if (!f) {
    ::_close(fd);
    return Error("open " + path + ": too many open files");
  }
  return logFile(f);
}

}  // namespace trellic
