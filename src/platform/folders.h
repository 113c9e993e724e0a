#pragma once
// Per-user folders, each the system's own convention.
#include <string>
#include <vector>

#include "base/result.h"

namespace trellic {

// The user's configuration folder: %AppData% on Windows, $XDG_CONFIG_HOME or ~/.config on
// Linux, ~/Library/Application Support on macOS. An error when it cannot be determined.
Result<std::string> configDir();

// The user's home folder: %USERPROFILE% on Windows, $HOME elsewhere. An error when unknown.
Result<std::string> homeDir();

// The user's home folder, or "." when it cannot be determined.
std::string home();

// The system's temporary folder ($TMPDIR or /tmp; GetTempPath on Windows).
std::string tempDir();

// Further Steam folders this system has besides the Windows ones (home-relative installs).
std::vector<std::string> extraSteamRoots();

}  // namespace trellic
