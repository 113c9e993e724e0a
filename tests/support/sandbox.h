#pragma once
// Every test program runs in a sandbox: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR point
// into a fresh temporary folder that is removed at exit, so no test touches the real user's files,
// and the code host's addresses point at a closed port unless a test starts its own server.
#include <filesystem>
#include <string>

namespace testing_support {

// The sandbox's root folder (exists for the whole run).
const std::filesystem::path& sandboxRoot();

// A fresh, empty folder inside the sandbox, named after `hint`.
std::filesystem::path freshDir(const std::string& hint = "dir");

// Writes `data` to `p`, creating parent folders.
void writeFile(const std::filesystem::path& p, const std::string& data);

// Reads the whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& p);

// Sets or, with nullptr, removes an environment variable for the rest of the test program.
void setEnv(const char* name, const char* value);

}  // namespace testing_support
