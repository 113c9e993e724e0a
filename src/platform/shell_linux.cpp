/*
 * Opens things with xdg-open, leaving the work to openWith().
 */
#include "platform/shell.h"
#include "platform/shell_posix.h"

namespace trellic {

Status shellOpen(const std::string& p, const std::string& dir) {
  return openWith("xdg-open", p, dir, std::chrono::seconds(5), xdgOpenWords);
}

}  // namespace trellic
