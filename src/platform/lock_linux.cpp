/*
 * Finds who has a file open by walking the fd folder of each process in /proc and comparing device
 * and inode with the target's.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/lock.h"

namespace trellic {

std::vector<long> openedBy(const std::string& path) {
  namespace fs = std::filesystem;
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return {};
  std::vector<long> pids;
  std::error_code ec;
  for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
    const std::string name = proc->path().filename().string();
    // Process folders have all-digit names; skipping the rest, such as "self", also keeps
    // std::stol from throwing on them.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Only the processes of this user can be looked into; the others are no launcher of it.
    std::error_code fdError;
    for (fs::directory_iterator fd(proc->path() / "fd", fdError); !fdError && fd != end;
         fd.increment(fdError)) {
      struct stat st {};
      // stat follows the descriptor's link to the open file, so the path it was opened by does not
      // matter.
      if (::stat(fd->path().c_str(), &st) == 0 && st.st_dev == target.st_dev &&
          st.st_ino == target.st_ino) {
        pids.push_back(std::stol(name));
        // One match is enough: a process with several descriptors on the file is listed once.
        break;
      }
    }
  }
  return pids;
}

}  // namespace trellic
