/*
 * Opens things through xdg-open, giving it five seconds to report failure.
 */
#include "dialogs/shell.h"
#include "dialogs/shell_posix.h"

namespace trellic {

Status shellOpen(const std::string& p, const std::string& dir) {
  return openWith("xdg-open", p, dir, std::chrono::seconds(5), xdgOpenWords);
}

}  // namespace trellic
