#pragma once
// The build logs on disk: their names, creating and writing one, its header and closing line,
// and which is the newest of a project and whether it came to its end. Needs nothing of a
// running build.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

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

// The build log's header: the project's repository at the revision `ref` the build fetches.
std::string logHeader(const std::string& repo, const std::string& ref, const std::string& game,
                      const std::string& dir);

// The build log's closing line.
std::string logClosing(std::int64_t code, std::chrono::nanoseconds took);

// An open build log; closed when it goes out of scope.
struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using logFile = std::unique_ptr<std::FILE, fileCloser>;

// Creates the build log at `path`, a new file (never one that exists), with mode 0666 before
// the umask. The file is not inherited by the setup and its children.
Result<logFile> createLog(const std::string& path);

// An open build log and its path.
struct buildLog {
  logFile file;
  std::string path;
};

// Creates a new build log in `dir` for the project `name` started at `t`: the file `logName`
// gives, or, when a run that started in the same second made it already, the same name with
// "-2", "-3" and so on before ".log". No earlier log is ever emptied.
Result<buildLog> createBuildLog(const std::string& dir, const std::string& name, std::time_t t);

// Writes `s` to the log with every carriage return as a line feed, so each state of a line the
// setup redrew stands on its own line, and without the other controls but tab and line feed
// (see isStrayControl). Failures are ignored: the next write tries again.
void writeLog(std::FILE* f, std::string_view s);

// The build folder's lock in the folder of build logs `dir`: "<name>.lock", path separators in
// the name as "_". One build per folder at a time, also across launchers; the setup's whole
// tree holds it with the launcher.
std::string lockName(const std::string& dir, const std::string& name);

// The message line's text for a build folder whose lock at `lockPath` is taken: processes of an
// earlier build still run when the launcher that took the lock has gone but others hold it,
// where the system tells who holds it; another launcher builds otherwise.
std::string busyFolderText(const std::string& lockPath);

}  // namespace trellic
