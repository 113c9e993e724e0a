/*
 * Creates a log file that must not exist yet and hands it over as a `logFile`, closed to programs
 * started by exec.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "build/output.h"
#include "os/error.h"

namespace trellic {

Result<logFile> createLog(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return os::sysError("open", path, errno);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Saved first, because `close` may overwrite errno.
    int code = errno;
    ::close(fd);
    return os::sysError("open", path, code);
  }
  return logFile(f);
}

}  // namespace trellic
