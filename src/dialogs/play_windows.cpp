/*
 * Starts a launcher file through the Windows shell, in its own folder.
 */
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "dialogs/shell.h"

namespace trellic {

Status startLauncher(const std::string& p) {
  return shellOpen(p, dirName(p));
}

}  // namespace trellic
