#pragma once
// File writes with the permission bits the launcher promises.
#include <string>
#include <string_view>

#include "base/result.h"

namespace trellic {

// Appends `data` to `path` in one write, creating the file with `mode` when missing. Anything
// but a regular file at `path` (a pipe, a device) is an error, never a wait.
Status appendFile(const std::string& path, std::string_view data, unsigned mode);

// Writes `data` to `path` whole: a temporary file beside it ("<path>.tmp-<pid>-<random>",
// locked while written), then a rename, so a crash never leaves a half-written file. The file
// ends up with exactly `mode`.
Status writeFileAtomic(const std::string& path, std::string_view data, unsigned mode);

// Creates or truncates `path` with `mode` (before the umask) and writes `data`.
Status writeFileWhole(const std::string& path, std::string_view data, unsigned mode);

// Sets the permission bits where the system has them; errors are returned.
Status setMode(const std::string& path, unsigned mode);

// Creates the folder and its missing parents with `mode`.
Status makeDirs(const std::string& path, unsigned mode);

// The whole file, or an error. Anything but a regular file (a pipe, a device, a folder) is the
// error "open <path>: not a regular file" at once: reading never waits for a writer.
Result<std::string> readWholeFile(const std::string& path);

// Deletes `path`, a temporary file that the process `pid` made, once that process has ended
// and nothing holds the file's lock (a launcher in another process-id namespace); true when
// the file went. Never touches the file of a process that still runs.
bool removeIfAbandoned(const std::string& path, long pid);

}  // namespace trellic
