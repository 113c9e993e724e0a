#pragma once
// The build logs on disk: their names, and which is the newest of a project and whether it
// came to its end. Needs nothing of a running build.
#include <ctime>
#include <optional>
#include <string>

namespace trellic {

// The build log's file name for the project `name` started at `t` (local time):
// "demo-20250305-143012.log". Path separators in the name become "_".
std::string logName(const std::string& name, std::time_t t);

// The newest build log of the project `name` in the folder `dir` (by the start time in its
// name), or none.
std::optional<std::string> newestLog(const std::string& dir, const std::string& name);

// Whether the build log at `path` ends with its closing "== exit code" line, so the run it
// belongs to came to an end. Only the file's tail is read; what is not a regular file is not
// opened and counts as closed.
bool logClosed(const std::string& path);

// The build folder's lock in the folder of build logs `dir`: "<name>.lock", path separators in
// the name as "_". One build per folder at a time, also across launchers; the setup's whole
// tree holds it with the launcher.
std::string lockName(const std::string& dir, const std::string& name);

// The message line's text for a build folder whose lock at `lockPath` is taken: processes of an
// earlier build still run when the launcher that took the lock has gone but others hold it,
// where the system tells who holds it; another launcher builds otherwise.
std::string busyFolderText(const std::string& lockPath);

}  // namespace trellic
