// Everything a build prints passes through `out`: into the build log, into the lines the work
// and fail screens show, and, for progress lines, into the step counter.
#include "build/output.h"

#include <fmt/format.h>

#include <cctype>
#include <limits>

#include "core/app.h"
#include "core/paths.h"
#include "core/stamps.h"
#include "core/utf8.h"
#include "platform/clock.h"

namespace trellic {
namespace {

constexpr std::size_t maxLines = 5000;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of the progress pattern: blank, tab, line feed, form feed, carriage return.
bool isPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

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

char32_t upperRune(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c == 0xB5) return 0x39C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: upper and lower case in pairs
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    if (c == 0x130 || c == 0x138 || c == 0x149) return c;
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == 0) == oddUpper ? c - 1 : c;
  }
  if (c == 0x3C2) return 0x3A3;                              // final sigma
  if (c >= 0x3B1 && c <= 0x3CB) return c - 32;               // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 32;               // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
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
  appendRune(r, upperRune(c));
  r.append(s.substr(n));
  return r;
}

std::string spanText(std::chrono::nanoseconds d) {
  auto total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (total < 0) total = 0;
  auto h = total / 3600, m = total / 60 % 60, sec = total % 60;
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, sec);
  if (m > 0) return fmt::format("{}m{}s", m, sec);
  return fmt::format("{}s", sec);
}

std::string logName(const std::string& name, std::time_t t) {
  // A project's name comes from its manifest; it must not lead the log out of its folder.
  std::string safe = name;
  for (char& c : safe) {
    if (isSeparator(c)) c = '_';
  }
  return safe + "-" + compactLocal(t) + ".log";
}

std::string logHeader(const std::string& repo, const std::string& game, const std::string& dir) {
  return fmt::format("trellic installer: {} at {}, {}/{}\ngame: {}\nbuilding in: {}\n", repo,
                     commit, osName, archName, game, dir);
}

std::string logClosing(std::int64_t code, std::chrono::nanoseconds took) {
  return fmt::format("\n== exit code {} after {}\n", code, spanText(took));
}

void writeLog(std::FILE* f, std::string_view s) {
  if (s.find('\r') == std::string_view::npos) {
    std::fwrite(s.data(), 1, s.size(), f);
  } else {
    std::string lf(s);
    for (char& c : lf) {
      if (c == '\r') c = '\n';
    }
    std::fwrite(lf.data(), 1, lf.size(), f);
  }
  // Written through at once, so the log is whole even when the program ends abruptly.
  std::fflush(f);
  std::clearerr(f);
}

void App::out(std::string_view s, std::FILE* logf) {
  if (s.empty()) return;
  if (logf) writeLog(logf, s);
  std::lock_guard lock(mu);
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
      if (auto p = maybeProgress(lines.back())) {
        step = p->step;
        steps = p->steps;
        stepText = std::move(p->text);
      }
      lines.emplace_back();
    }
  }
  while (lines.size() > maxLines) lines.pop_front();
}

}  // namespace trellic
