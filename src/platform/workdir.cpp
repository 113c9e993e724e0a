/*
 * Compares a folder's path length with the system's limit, both supplied by the system's own
 * functions; without a limit nothing is measured.
 */
#include "platform/workdir.h"

#include <fmt/format.h>

namespace trellic {

Status folderFits(std::size_t length, std::size_t most) {
  // The limit itself still fits: with 258 allowed, 258 passes and 259 fails.
  if (length <= most) return {};
  return Error(fmt::format(
      "The build folder's path is too long: it has {} characters, and Windows starts the setup "
      "only in a folder whose path has at most {}. Choose a build folder with a shorter path.",
      length, most));
}

Status startableFolder(const std::string& dir) {
  const std::optional<std::size_t> most = workingFolderLimit();
  if (!most) return {};
  return folderFits(workingFolderLength(dir), *most);
}

}  // namespace trellic
