#pragma once
// File writes with the permission bits the launcher promises.
#include <string>
#include <string_view>

#include "core/result.h"

namespace trellic {

// Appends `data` to `path` in one write, creating the file with `mode` when missing.
Status appendFile(const std::string& path, std::string_view data, unsigned mode);

// Writes `data` to `path` whole: a temporary file beside it, then a rename, so a crash never
// leaves a half-written file. The file ends up with exactly `mode`.
Status writeFileAtomic(const std::string& path, std::string_view data, unsigned mode);

// Creates or truncates `path` with `mode` (before the umask) and writes `data`.
Status writeFileWhole(const std::string& path, std::string_view data, unsigned mode);

// Sets the permission bits where the system has them; errors are returned.
Status setMode(const std::string& path, unsigned mode);

// Creates the folder and its missing parents with `mode`.
Status makeDirs(const std::string& path, unsigned mode);

// The whole file, or an error.
Result<std::string> readWholeFile(const std::string& path);

}  // namespace trellic

namespace trellic {

// "<op> <path>: <system message>" for the current errno-style code, in the usual lower-case
// wording ("open /x: permission denied").
Error sysError(const std::string& op, const std::string& path, int code);

}  // namespace trellic
