#pragma once
// The process's environment, and the search for a program along PATH.
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The value of the environment variable `name` (UTF-8 on every system), "" when unset.
std::string environmentValue(std::string_view name);

// Sets the environment variable `name` of this process, which every child started later
// inherits and `environmentValue` reads back.
void setEnvironment(const std::string& name, const std::string& value);

// The file that runs for `path`: `path` itself when it names a file that may be executed; on
// Windows, when `path` has no extension of its own, the first of `path` with each of PATHEXT's
// extensions that names a file. Nothing when there is none.
std::optional<std::string> programFile(const std::string& path);

// The program `name`, a bare name without a folder part, in the first folder of PATH that holds
// it (as `programFile` has it). Empty and relative entries of PATH are skipped, although a shell
// takes them against the current folder: a program is never picked up from whatever folder the
// launcher happens to run in. Nothing when no folder holds it.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace os
