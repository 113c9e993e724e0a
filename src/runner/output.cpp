// Everything a build prints passes through `out` (app/run.cpp): into the build log, into the
// lines the work and fail screens show, and, for progress lines, into the step counter.
#include "runner/output.h"

#include <fmt/format.h>

#include <cctype>
#include <limits>

#include "base/paths.h"
#include "base/stamps.h"
#include "base/utf8.h"
// The byte classes of this processor family (term/bytes.h), which CMake chooses.
#include TRELLIC_BYTE_CLASSES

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

// What a line keeps of its text, in bytes: more than the screens show of it (one row, or the
// fail screen's reason of up to 1000 characters from a "Setup stopped:" line), in any script.
// A longer line ends with `cutMark` and the rest of it goes; the build log keeps every byte.
constexpr std::size_t lineBytes = 4096;
constexpr std::string_view cutMark = "\u2026";
// A line whose memory outgrows its text by more than this gives the rest back.
constexpr std::size_t spareBytes = 1024;

// Appends `piece` to `line` when it fits; otherwise ends the line with the mark, sets `cut` and
// gives back the memory the line does not use.
void keep(std::string& line, std::string_view piece, bool& cut) {
  if (line.size() + piece.size() + cutMark.size() <= lineBytes) {
    line.append(piece);
    return;
  }
  line.append(cutMark);
  line.shrink_to_fit();
  cut = true;
}

// Past the rest of a line that was cut, up to its carriage return or line feed.
void skipCutText(std::string_view s, std::size_t& i) {
  i = static_cast<std::size_t>(bytes::findEitherFar(s.data() + i, s.data() + s.size(), '\r', '\n') -
                               s.data());
}

// Appends the run of ordinary characters at `s[i]` on to `line`, with every invalid byte as
// U+FFFD and without the stray controls; stops at a tab, carriage return or line feed, which it
// leaves at `s[i]`. A line that reaches its bound is cut (see `keep`).
void appendPlain(std::string& line, std::string_view s, std::size_t& i, bool& cut) {
  while (i < s.size()) {
    if (cut) return skipCutText(s, i);
    const std::size_t from = i;
    // The run takes whole characters while they leave room for the mark.
    const std::size_t stop =
        from + std::min(s.size() - from, lineBytes - cutMark.size() -
                                             std::min(line.size(), lineBytes - cutMark.size()));
    while (i < stop) {
      auto b = static_cast<unsigned char>(s[i]);
      if (b < 0x80) {
        if (b < 0x20 || b == 0x7f) break;
        ++i;
        continue;
      }
      std::size_t n = 0;
      if ((decodeRune(s.substr(i), n) == kInvalidRune && n == 1) || n > stop - i) break;
      i += n;
    }
    line.append(s.data() + from, i - from);
    if (i == s.size()) return;
    auto b = static_cast<unsigned char>(s[i]);
    if (b == '\t' || b == '\r' || b == '\n') return;
    if (b < 0x80 && (b < 0x20 || b == 0x7f)) {
      ++i;
      continue;
    }
    // An invalid byte, or a character at the bound.
    std::size_t n = 1;
    const bool invalid = b >= 0x80 && decodeRune(s.substr(i), n) == kInvalidRune && n == 1;
    keep(line, invalid ? replacement : s.substr(i, n), cut);
    i += n;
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

std::optional<progress> addOutput(outputLines& lines, std::uint64_t& gone, bool& cut,
                                  std::string_view s) {
  std::optional<progress> last;
  if (lines.empty()) lines.emplace_back();
  std::size_t i = 0;
  while (i < s.size()) {
    appendPlain(lines.back(), s, i, cut);
    if (i == s.size()) break;
    char c = s[i++];
    std::string& line = lines.back();
    if (c == '\t') {
      if (!cut) keep(line, "    ", cut);
    } else if (c == '\r') {
      // A line redrawn in place keeps no memory of a long earlier state.
      if (line.capacity() > spareBytes) {
        std::string().swap(line);
      } else {
        line.clear();
      }
      cut = false;
    } else {
      if (auto p = maybeProgress(line)) last = std::move(p);
      if (line.capacity() > line.size() + spareBytes) line.shrink_to_fit();
      cut = false;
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
