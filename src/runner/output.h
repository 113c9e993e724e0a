#pragma once
// The pieces of the build runner that need no running build: reading progress lines, keeping
// the output's lines, and the text rules of the verdict.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/units.h"
#include "base/utf8.h"
#include "runner/logs.h"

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

// The output's lines, oldest first; a deque, so that the oldest goes in constant time once the
// bound is reached.
using outputLines = std::deque<std::string>;

// Adds a chunk of cleaned output to `lines`: a tab as four blanks, a carriage return starting
// its line over, invalid UTF-8 as U+FFFD, other controls dropped. Beyond 5000 lines the oldest
// go, counted in `gone`. A line keeps at most 4096 bytes, more than the screens show of it: a
// longer one ends with a mark ("…"), `cut` is set and the rest up to its line end is skipped.
// Returns the last progress line the chunk finished, if any.
std::optional<progress> addOutput(outputLines& lines, std::uint64_t& gone, bool& cut,
                                  std::string_view s);

// `s` with its first character as a sentence's first letter: its title case, which is the
// upper case but for digraphs and Georgian (simple mapping); invalid UTF-8 is left alone.
std::string upperFirst(std::string_view s);

// The text after the marker "Setup stopped:" in the last line that holds it, trimmed; empty
// when no line holds it.
template <class Lines>
std::string stoppedReason(const Lines& lines);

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
