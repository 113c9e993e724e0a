#include "platform/lock.h"

namespace trellic {

// macOS offers no listing of the files that other processes have open without privileges.
std::vector<long> openedBy(const std::string&) {
  return {};
}

}  // namespace trellic
