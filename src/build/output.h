#pragma once
// The pieces of the build runner that need no running build: reading progress lines, the
// text rules of the verdict, and the build log's name, header and closing line.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "build/logs.h"
#include "core/result.h"
#include "core/units.h"
#include "core/utf8.h"

namespace trellic {

// A progress line "[n/m] text": its step number, step count and text. Numbers beyond a signed
// 64-bit integer read as the largest one.
struct progress {
  std::int64_t step = 0;
  std::int64_t steps = 0;
  std::string text;
  bool operator==(const progress&) const = default;
};

// Reads `line` (already trimmed) as a progress line; nothing when it is none.
std::optional<progress> parseProgress(std::string_view line);

// `s` with its first character as a sentence's first letter: its title case, which is the
// upper case but for digraphs and Georgian (simple mapping); invalid UTF-8 is left alone.
std::string upperFirst(std::string_view s);

// The text after the marker "Setup stopped:" in the last line that holds it, trimmed; empty
// when no line holds it.
template <class Lines>
std::string stoppedReason(const Lines& lines);

// The build log's header.
std::string logHeader(const std::string& repo, const std::string& game, const std::string& dir);

// The build log's closing line.
std::string logClosing(std::int64_t code, std::chrono::nanoseconds took);

// The output's line for a source that is in place: "Got owner/name (31.0 MB, 431 files) in 12s"
// with a line feed.
std::string sourceDoneLine(const std::string& repo, std::int64_t bytes, std::int64_t files,
                           std::chrono::nanoseconds took);

// The output's line for a source left alone because its folder is a git working copy.
std::string sourceKeptLine(const std::string& repo);

// The rate of a growing count over its last few seconds.
class rateMeter {
 public:
  using clock = std::chrono::steady_clock;
  // The count has reached `total` at `t` (times in order).
  void add(clock::time_point t, std::int64_t total);
  // Per second; 0 until a second of samples has gathered.
  double perSecond() const;

 private:
  std::deque<std::pair<clock::time_point, std::int64_t>> samples_;
};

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

}  // namespace trellic

namespace trellic {

template <class Lines>
std::string stoppedReason(const Lines& lines) {
  static constexpr std::string_view marker = "Setup stopped:";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::string_view l = *it;
    if (auto at = l.find(marker); at != std::string_view::npos) {
      return std::string(trimSpace(l.substr(at + marker.size())));
    }
  }
  return "";
}

}  // namespace trellic
