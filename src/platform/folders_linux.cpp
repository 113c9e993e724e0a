/*
 * Derives the configuration folder and the Steam folders from the environment, with homeDir() as
 * the common base.
 */
#include <cstdlib>

#include "base/paths.h"
#include "platform/folders.h"

namespace trellic {

Result<std::string> configDir() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  // An empty variable counts as unset and falls through to ~/.config, but a relative one is an
  // error, not a fallback.
  if (x && *x) {
    if (!isAbsolutePath(x)) return Error("path in $XDG_CONFIG_HOME is relative");
    return std::string(x);
  }
  auto home = homeDir();
  if (!home) return Error("neither $XDG_CONFIG_HOME nor $HOME are defined");
  return joinPath(*home, ".config");
}

std::vector<std::string> extraSteamRoots() {
  auto home = homeDir();
  if (!home) return {};
  return {joinPath({*home, ".steam", "steam"}), joinPath({*home, ".local", "share", "Steam"}),
          joinPath({*home, ".var", "app", "com.valvesoftware.Steam", ".local", "share", "Steam"})};
}

}  // namespace trellic
