/*
 * Creates a log file that must not exist yet, then wraps its descriptor in a stdio stream.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "os/error.h"
#include "os/handle_posix.h"
#include "runner/logs.h"

namespace trellic {

Result<logFile> createLog(const std::string& path) {
  os::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) return os::sysError("open", path, errno);
  // fdopen takes over the descriptor only when it succeeds, so fd keeps it until then.
  std::FILE* f = ::fdopen(fd.get(), "wb");
  if (!f) return os::sysError("open", path, errno);
  fd.release();  // the stream owns it now
  return logFile(f);
}

}  // namespace trellic
