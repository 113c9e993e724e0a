#pragma once
// Sample projects for end-to-end builds, served by a real loopback code host, and the checks
// on processes that a build leaves behind.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/http_server.h"

namespace buildtest {

using namespace std::chrono_literals;

// How long a test waits for something that should happen; generous for a loaded machine.
inline constexpr auto patience = std::chrono::seconds(120);

// Polls `cond` until it holds or `patience` has passed; returns its last value.
bool eventually(const std::function<bool()>& cond);

// A bash setup that keeps the setup contract; `body` runs after a preamble that records the
// arguments in "args.txt" and defines:
//   step N M TEXT  prints a coloured progress line;
//   counter        redraws a percentage with carriage returns, then moves the cursor forward;
//   launcher       leaves the launcher file "Grelt (trellic).sh" in the build folder.
std::string setupScript(const std::string& body);

// Serves `repo` at `ref` as the code host would: a zip archive under one top folder holding
// `files` (relative path, content; "setup.sh" executable).
void serveRepo(testing_support::HttpServer& srv, const std::string& repo, const std::string& ref,
               const std::vector<std::pair<std::string, std::string>>& files);

// The archive that `serveRepo` serves.
std::string repoArchive(const std::string& repo, const std::string& ref,
                        const std::vector<std::pair<std::string, std::string>>& files);

// The archive address's path of `repo` at `ref`.
std::string archivePath(const std::string& repo, const std::string& ref);

// Whether a process of the group `pgid` still runs (zombies do not count).
bool groupAlive(pid_t pgid);

// Whether the process `pid` still runs (a zombie does not count).
bool alive(pid_t pid);

// The numbers in a file, one per line.
std::vector<pid_t> readPids(const std::filesystem::path& p);

// The message of the launcher log's last entry, with its line feed.
std::string lastNote();

}  // namespace buildtest
