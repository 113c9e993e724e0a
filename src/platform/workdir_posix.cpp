/*
 * Reports no limit, so startableFolder() accepts a folder without measuring it.
 */
#include "platform/workdir.h"

namespace trellic {

std::optional<std::size_t> workingFolderLimit() {
  return std::nullopt;
}

std::size_t workingFolderLength(const std::string& dir) {
  return dir.size();
}

}  // namespace trellic
