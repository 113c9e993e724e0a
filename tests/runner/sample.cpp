/*
 * Supplies end-to-end build tests with a fake repository and with ways to see what a build left
 * running or wrote down. The archive path and the zip bytes are both derived from the same
 * repository and ref, and an HTTP handler ties them together. The process checks read `/proc`
 * afresh on each call, so they suit a polling loop that waits for a process to appear or go.
 * Nothing is cached between calls; the files and processes on the machine are the only state.
 */
#include "sample.h"

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/fatal.h"
#include "support/sandbox.h"
#include "support/zip_fixture.h"

namespace buildtest {
namespace {

// The process state letter and process group from /proc/<pid>/stat; false when it is gone.
bool procStat(pid_t pid, char& state, pid_t& pgrp) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses; the fields after it are plain.
  auto close = text.rfind(')');
  // Also the way out for a process that is gone: the file does not open, `text` stays empty and no
  // parenthesis is found.
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  pid_t ppid = 0;
  return static_cast<bool>(rest >> state >> ppid >> pgrp);
}

}  // namespace

bool eventually(const std::function<bool()>& cond) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (!cond()) {
    // The clock is read only after a failed check, so `cond` runs at least once and a success
    // during the last sleep still counts.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string setupScript(const std::string& body) {
  // The raw literal passes backslashes on untouched, so it is bash's `printf` that turns `\033`
  // and `\r` into control characters.
  return R"(#!/usr/bin/env bash
set -u
printf '%s\n' "$@" > args.txt
step() { printf '\033[1;36m[%s/%s]\033[0m %s\n' "$1" "$2" "$3"; }
counter() {
  for p in 10 50 100; do printf '\r\033[2K\033[33m%3d%%\033[0m' "$p"; done
  printf '\033[5Cdone\n'
}
launcher() {
  printf '#!/bin/sh\necho play\n' > 'Grelt (trellic).sh'
  chmod +x 'Grelt (trellic).sh'
}
)" + body +
         "\n";
}

std::string archivePath(const std::string& repo, const std::string& ref) {
  return "/" + repo + "/archive/" + ref + ".zip";
}

std::string repoArchive(const std::string& repo, const std::string& ref,
                        const std::vector<std::pair<std::string, std::string>>& files) {
  using testing_support::zipItem;
  // "owner/demo" at "abc" gives "demo-abc/". A name without a slash is kept whole, since `npos +
  // 1` is 0.
  std::string top = repo.substr(repo.find('/') + 1) + "-" + ref + "/";
  std::vector<zipItem> items{zipItem::dir(top)};
  for (const auto& [name, text] : files) {
    items.push_back(zipItem::file(top + name, text, name == "setup.sh" ? 0755 : 0644));
  }
  return testing_support::zipBytes(items);
}

void serveRepo(testing_support::HttpServer& srv, const std::string& repo, const std::string& ref,
               const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bytes = repoArchive(repo, ref, files);
  // The handler outlives this call, so it holds its own copy of the bytes.
  srv.handle(archivePath(repo, ref), [bytes](const httplib::Request&, httplib::Response& res) {
    res.set_content(bytes, "application/zip");
  });
}

bool groupAlive(pid_t pgid) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir("/proc"), closedir);
  if (!d) return false;
  while (dirent* e = readdir(d.get())) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Skips entries that are not processes, such as "self", where parsing stops before the end of
    // the name.
    if (*end != '\0' || pid <= 0) continue;
    char state = 0;
    pid_t pgrp = 0;
    // A process that ends between the listing and this read makes `procStat` return false and is
    // passed over.
    if (procStat(static_cast<pid_t>(pid), state, pgrp) && pgrp == pgid && state != 'Z') {
      return true;
    }
  }
  return false;
}

bool alive(pid_t pid) {
  char state = 0;
  pid_t pgrp = 0;
  return procStat(pid, state, pgrp) && state != 'Z';
}

std::vector<pid_t> readPids(const std::filesystem::path& p) {
  std::istringstream in(testing_support::readFile(p));
  std::vector<pid_t> pids;
  for (pid_t pid; in >> pid;) pids.push_back(pid);
  return pids;
}

std::string lastNote() {
  std::string all = testing_support::readFile(trellic::logPath());
  if (all.size() < 2) return "";
  // Starts before the final line feed, so the one found ends the previous entry. With "a x\nb y\n"
  // the search starts at 6, finds 3 and leaves "b y\n", of which "y\n" is returned.
  std::size_t from = all.rfind('\n', all.size() - 2);
  std::string entry = all.substr(from == std::string::npos ? 0 : from + 1);
  return entry.substr(entry.find(' ') + 1);
}

}  // namespace buildtest
