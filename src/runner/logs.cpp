// The build logs on disk: their names, creating and writing one, and which is the newest of a
// project and whether it came to its end.
#include "runner/logs.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "base/stamps.h"
#include "base/units.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/lock.h"
// The byte classes of this processor family (term/bytes.h), which CMake chooses.
#include TRELLIC_BYTE_CLASSES

namespace trellic {

std::string logName(const std::string& name, std::time_t t) {
  // A project's name comes from its manifest; it must not lead the log out of its folder.
  std::string safe = name;
  for (char& c : safe) {
    if (isSeparator(c)) c = '_';
  }
  return safe + "-" + compactLocal(t) + ".log";
}

namespace {

// The shape of the part of a log's name after the project's name and "-".
constexpr std::string_view logTime = "00000000-000000.log";

// Whether `file` is a build log of the project whose log names start with `prefix` ("demo-"):
// the prefix, eight digits, "-", six digits and ".log".
bool isLogOf(std::string_view file, std::string_view prefix) {
  if (!file.starts_with(prefix) || file.size() != prefix.size() + logTime.size()) return false;
  std::string_view rest = file.substr(prefix.size());
  for (std::size_t i = 0; i < logTime.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    if (logTime[i] == '0' ? !digit : rest[i] != logTime[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> newestLog(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  // The same name that `logName` gives, less its time.
  const std::string sample = logName(name, 0);
  const std::string prefix = sample.substr(0, sample.size() - logTime.size());
  std::error_code ec;
  fs::directory_iterator it(fsPath(dir), ec), end;
  std::optional<std::string> newest;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string file = pathText(it->path().filename());
    // The names sort by their start time.
    if (isLogOf(file, prefix) && (!newest || file > *newest)) newest = file;
  }
  if (!newest) return std::nullopt;
  return joinPath(dir, *newest);
}

bool logClosed(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(fsPath(path), ec))) return true;
  std::ifstream in(fsPath(path), std::ios::binary);
  if (!in) return true;
  // The closing line is short; a long output before it needs no reading.
  constexpr std::streamoff tailSize = 512;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return true;
  in.seekg(std::max<std::streamoff>(0, size - tailSize));
  std::string tail(static_cast<std::size_t>(std::min(size, tailSize)), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<std::size_t>(in.gcount()));
  if (!tail.ends_with('\n')) return false;
  tail.pop_back();
  const std::size_t lastBreak = tail.rfind('\n');
  if (lastBreak == std::string::npos && size > tailSize) return false;
  const std::size_t lineStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
  return std::string_view(tail).substr(lineStart).starts_with("== exit code ");
}

std::string logHeader(const std::string& repo, const std::string& ref, const std::string& game,
                      const std::string& dir) {
  return fmt::format("trellic installer: {} at {}, {}/{}\ngame: {}\nbuilding in: {}\n", repo, ref,
                     osName, archName, game, dir);
}

std::string logClosing(std::int64_t code, std::chrono::nanoseconds took) {
  return fmt::format("\n== exit code {} after {}\n", code, spanText(took));
}

void writeLog(std::FILE* f, std::string_view s) {
  const char* p = s.data();
  const char* const e = p + s.size();
  const char* c = bytes::findControl(p, e);
  if (c == e) {
    std::fwrite(s.data(), 1, s.size(), f);
  } else {
    std::string clean;
    clean.reserve(s.size());
    for (;;) {
      clean.append(p, c);
      if (c == e) break;
      if (*c == '\r') clean += '\n';
      p = c + 1;
      c = bytes::findControl(p, e);
    }
    std::fwrite(clean.data(), 1, clean.size(), f);
  }
  // Written through at once, so the log is whole even when the program ends abruptly.
  std::fflush(f);
  std::clearerr(f);
}

Result<buildLog> createBuildLog(const std::string& dir, const std::string& name, std::time_t t) {
  const std::string first = logName(name, t);
  const std::string stem = first.substr(0, first.size() - 4);  // without ".log"
  for (int n = 1;; ++n) {
    std::string path = joinPath(dir, n == 1 ? first : stem + "-" + std::to_string(n) + ".log");
    auto made = createLog(path);
    if (made) return buildLog{std::move(*made), std::move(path)};
    // Taken by a run of the same second: the next number. Anything else is the answer.
    if (n == 100 || !(fileExists(path) || isDir(path))) return made.error();
  }
}

std::string lockName(const std::string& dir, const std::string& name) {
  std::string file = name;
  for (char& c : file) c = isSeparator(c) ? '_' : c;
  return joinPath(dir, file + ".lock");
}

namespace {

// The process id that the launcher which took the lock wrote into it; 0 when there is none.
long lockOwner(const std::string& lockPath) {
  auto text = readWholeFile(lockPath);
  if (!text) return 0;
  long pid = 0;
  for (char c : *text) {
    if (c < '0' || c > '9' || pid > 100000000) break;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

}  // namespace

std::string busyFolderText(const std::string& lockPath) {
  const long owner = lockOwner(lockPath);
  const std::vector<long> holders = openedBy(lockPath);
  if (owner > 0 && !holders.empty() &&
      std::find(holders.begin(), holders.end(), owner) == holders.end()) {
    return fmt::format("An earlier build of this folder is still running (process {}).",
                       *std::min_element(holders.begin(), holders.end()));
  }
  return "Another launcher is building in this folder.";
}

}  // namespace trellic
