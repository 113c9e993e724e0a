#pragma once
// The pieces of the build runner that need no running build: reading progress lines, the
// text rules of the verdict, and the build log's name, header and closing line.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "core/result.h"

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

// A span cut to whole seconds in unit letters from the largest non-zero unit: "0s", "45s",
// "1m0s", "1h2m3s". A negative span (the clock was set back) counts as 0s.
std::string spanText(std::chrono::nanoseconds d);

// The build log's file name for the project `name` started at `t` (local time):
// "demo-20250305-143012.log". Path separators in the name become "_".
std::string logName(const std::string& name, std::time_t t);

// The build log's header.
std::string logHeader(const std::string& repo, const std::string& game, const std::string& dir);

// The build log's closing line.
std::string logClosing(std::int64_t code, std::chrono::nanoseconds took);

// An open build log; closed when it goes out of scope.
struct fileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using logFile = std::unique_ptr<std::FILE, fileCloser>;

// Creates (or empties) the build log at `path` with mode 0666 before the umask. The file is not
// inherited by the setup and its children.
Result<logFile> createLog(const std::string& path);

// Writes `s` to the log with every carriage return as a line feed, so each state of a line the
// setup redrew stands on its own line. Failures are ignored: the next write tries again.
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
