/*
 * Builds both results below the home folder; without one, configDir() fails while
 * extraSteamRoots() just returns an empty list.
 */
#include "base/paths.h"
#include "platform/folders.h"

namespace trellic {

Result<std::string> configDir() {
  auto home = homeDir();
  if (!home) return Error("$HOME is not defined");
  return joinPath({*home, "Library", "Application Support"});
}

std::vector<std::string> extraSteamRoots() {
  auto home = homeDir();
  if (!home) return {};
  return {joinPath({*home, "Library", "Application Support", "Steam"})};
}

}  // namespace trellic
