#include <errno.h>
#include <stdio.h>

#include "build/output.h"
#include "core/paths.h"
#include "platform/files.h"

namespace trellic {

Result<logFile> createLog(const std::string& path) {
  // Binary, so line feeds stay single; "N" keeps the handle from the setup's processes.
  std::FILE* f = ::_wfopen(fsPath(path).c_str(), L"wbN");
  if (!f) return sysError("open", path, errno);
  return logFile(f);
}

}  // namespace trellic
