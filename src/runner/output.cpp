// Everything a build prints passes through `out` (app/run.cpp): into the build log, into the
// lines the work and fail screens show, and, for progress lines, into the step counter.
#include "runner/output.h"

#include <fmt/format.h>

#include <cctype>
#include <limits>

#include "base/paths.h"
#include "base/stamps.h"
#include "base/utf8.h"

namespace trellic {
namespace {

constexpr std::size_t maxLines = 5000;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// The white space of the progress pattern: blank, tab, line feed, form feed, carriage return.
bool isPatternSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Reads the decimal digits at `s[i]` on; false when there are none. Too many digits clamp.
bool readNumber(std::string_view s, std::size_t& i, std::int64_t& v) {
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
  std::size_t from = i;
  v = 0;
  for (; i < s.size() && isAsciiDigit(s[i]); ++i) {
    int d = s[i] - '0';
    v = v > (top - d) / 10 ? top : v * 10 + d;
  }
  return i > from;
}

bool expect(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

// Appends the run of ordinary characters at `s[i]` on to `line`, with every invalid byte as
// U+FFFD; stops at a tab, carriage return or line feed, which it leaves at `s[i]`.
void appendPlain(std::string& line, std::string_view s, std::size_t& i) {
  while (i < s.size()) {
    std::size_t from = i;
    while (i < s.size()) {
      auto b = static_cast<unsigned char>(s[i]);
      if (b < 0x80) {
        if (b == '\t' || b == '\r' || b == '\n') break;
        ++i;
        continue;
      }
      std::size_t n = 0;
      if (decodeRune(s.substr(i), n) == kInvalidRune && n == 1) break;
      i += n;
    }
    line.append(s.data() + from, i - from);
    if (i == s.size()) return;
    auto b = static_cast<unsigned char>(s[i]);
    if (b == '\t' || b == '\r' || b == '\n') return;
    line.append(replacement);
    ++i;
  }
}

// A finished line read as a progress line. Most lines start with a character that rules it
// out, and those skip the trimming.
std::optional<progress> maybeProgress(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] != '[' && static_cast<unsigned char>(line[i]) < 0x80 &&
      !std::isspace(static_cast<unsigned char>(line[i]))) {
    return std::nullopt;
  }
  return parseProgress(trimSpace(line));
}

}  // namespace

std::optional<progress> parseProgress(std::string_view line) {
  progress p;
  std::size_t i = 0;
  if (!expect(line, i, '[') || !readNumber(line, i, p.step) || !expect(line, i, '/') ||
      !readNumber(line, i, p.steps) || !expect(line, i, ']')) {
    return std::nullopt;
  }
  while (i < line.size() && isPatternSpace(line[i])) ++i;
  if (i == line.size()) return std::nullopt;
  p.text = line.substr(i);
  return p;
}

std::string upperFirst(std::string_view s) {
  std::size_t n = 0;
  char32_t c = decodeRune(s, n);
  if (s.empty() || (c == kInvalidRune && n == 1)) return std::string(s);
  std::string r;
  appendRune(r, titleRune(c));
  r.append(s.substr(n));
  return r;
}

std::string sourceDoneLine(const std::string& repo, std::int64_t bytes, std::int64_t files,
                           std::chrono::nanoseconds took) {
  return fmt::format("Got {} ({}, {} {}) in {}\n", repo, sizeText(bytes), files,
                     files == 1 ? "file" : "files", spanText(took));
}

std::string sourceKeptLine(const std::string& repo) {
  return fmt::format("Kept {}: its folder is a git working copy\n", repo);
}

void rateMeter::add(clock::time_point t, std::int64_t total) {
  samples_.emplace_back(t, total);
  // A few seconds: long enough to smooth the bursts of a network, short enough to follow it.
  constexpr auto window = std::chrono::seconds(3);
  while (samples_.size() > 2 && t - samples_[1].first >= window) samples_.pop_front();
}

double rateMeter::perSecond() const {
  if (samples_.size() < 2) return 0;
  const auto& [t0, n0] = samples_.front();
  const auto& [t1, n1] = samples_.back();
  const std::chrono::duration<double> span = t1 - t0;
  if (span < std::chrono::seconds(1)) return 0;
  return static_cast<double>(n1 - n0) / span.count();
}

std::optional<progress> addOutput(outputLines& lines, std::uint64_t& gone, std::string_view s) {
  std::optional<progress> last;
  if (lines.empty()) lines.emplace_back();
  std::size_t i = 0;
  while (i < s.size()) {
    appendPlain(lines.back(), s, i);
    if (i == s.size()) break;
    char c = s[i++];
    if (c == '\t') {
      lines.back().append(4, ' ');
    } else if (c == '\r') {
      lines.back().clear();
    } else {
      if (auto p = maybeProgress(lines.back())) last = std::move(p);
      lines.emplace_back();
    }
  }
  while (lines.size() > maxLines) {
    lines.pop_front();
    ++gone;
  }
  return last;
}

}  // namespace trellic
