// Any bytes as build output, given to `out` whole and in pieces cut anywhere but inside a
// character: the same lines and progress either way; the log holds the text with every CR as a
// line feed and no other control; every entry is valid UTF-8 without tabs, CRs or line feeds, built
// as a plain reading of the text says; and the progress fields come from the last finished entry
// that the progress pattern, run by a regular-expression engine, matches after trimming.
#include <re2/re2.h>
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/utf8.h"
#include "utf8_check.h"

namespace {

bool continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The entries as the rules read: tab as four blanks, CR empties the line, LF ends it, an
// invalid byte is U+FFFD, other controls and DEL are dropped; a line holds at most 4096 bytes,
// a longer one ends with "…" and the rest of it up to CR or LF goes.
bool strayControl(unsigned char b) {
  return (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7f;
}

void keep(std::string& line, std::string_view piece, bool& cut) {
  constexpr std::size_t lineBytes = 4096;
  constexpr std::string_view mark = "\u2026";
  if (line.size() + piece.size() + mark.size() <= lineBytes) {
    line.append(piece);
  } else {
    line.append(mark);
    cut = true;
  }
}

trellic::outputLines plainReading(std::string_view s) {
  trellic::outputLines lines{""};
  bool cut = false;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = fuzzcheck::sequenceAt(s, i);
    const char c = s[i];
    if (n == 0) {
      if (!cut) keep(lines.back(), "\xEF\xBF\xBD", cut);
      ++i;
      continue;
    }
    if (c == '\r') {
      lines.back().clear();
      cut = false;
    } else if (c == '\n') {
      lines.emplace_back();
      cut = false;
    } else if (!cut && !strayControl(static_cast<unsigned char>(c))) {
      keep(lines.back(), c == '\t' ? std::string_view("    ") : s.substr(i, n), cut);
    }
    i += n;
  }
  return lines;
}

std::int64_t number(const std::string& digits) {
  constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
  std::int64_t v = 0;
  for (char c : digits) {
    const int d = c - '0';
    if (v > (top - d) / 10) return top;
    v = v * 10 + d;
  }
  return v;
}

struct fields {
  std::int64_t step = 0, steps = 0;
  std::string text;
  bool operator==(const fields&) const = default;
};

fields expected(const trellic::outputLines& lines) {
  static const RE2 stepRe(R"(^\[(\d+)/(\d+)\]\s*(.+)$)");
  fields f;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::string a, b, text;
    const std::string_view trimmed = trellic::trimSpace(lines[i]);
    if (RE2::FullMatch(re2::StringPiece(trimmed.data(), trimmed.size()), stepRe, &a, &b, &text)) {
      f = {number(a), number(b), text};
    }
  }
  return f;
}

fields of(trellic::App& a) {
  return {a.step, a.steps, a.stepText};
}

// The text with every CR as a line feed and without the other controls, as the log should
// hold it.
std::string logged(std::string_view s) {
  std::string t;
  for (char c : s) {
    if (c == '\r') {
      t += '\n';
    } else if (!strayControl(static_cast<unsigned char>(c))) {
      t += c;
    }
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view s(reinterpret_cast<const char*>(data), size);

  char* buf = nullptr;
  std::size_t len = 0;
  FILE* log = open_memstream(&buf, &len);
  if (!log) __builtin_trap();
  trellic::App whole;
  whole.out(s, log);
  std::fclose(log);
  const bool logRight = std::string_view(buf, len) == logged(s);
  std::free(buf);
  if (!logRight) __builtin_trap();

  if (whole.lines.empty()) __builtin_trap();
  for (const std::string& l : whole.lines) {
    if (l.find_first_of("\t\r\n") != std::string::npos) __builtin_trap();
    if (!fuzzcheck::validUtf8(l)) __builtin_trap();
  }
  if (whole.lines != plainReading(s)) __builtin_trap();
  if (of(whole) != expected(whole.lines)) __builtin_trap();

  trellic::App pieces;
  const std::size_t step = size > 0 ? data[0] % 8 + 1 : 1;
  for (std::size_t at = 0; at < size;) {
    std::size_t end = at + step < size ? at + step : size;
    while (end < size && continuation(data[end])) ++end;
    pieces.out(s.substr(at, end - at), nullptr);
    at = end;
  }
  if (pieces.lines != whole.lines || of(pieces) != of(whole)) __builtin_trap();
  return 0;
}
