/*
 * Cleans terminal text in four passes over the whole string, each handing its result to the next
 * through replaceAll. Cursor moves to the right become blanks, moves to a line start become
 * newlines, other escape sequences vanish, and CR LF shrinks to a newline.
 */
#pragma once
// The cleaning as four replace-all passes of a regular-expression engine, for comparison.
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include "term/cleaner.h"

namespace term_test {

inline RE2::Options bytePatterns() {
  RE2::Options o;
  // Latin-1 makes each byte one character, so bytes that are not valid UTF-8 still match.
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// Replaces every match of `re` in `s`, left to right, by what `with` makes of its groups.
inline std::string replaceAll(const RE2& re, const std::string& s,
                              const std::function<std::string(const re2::StringPiece*)>& with) {
  std::string out;
  re2::StringPiece text(s);
  re2::StringPiece groups[2];
  int n = std::min(2, re.NumberOfCapturingGroups() + 1);
  std::size_t pos = 0;
  while (pos <= s.size() && re.Match(text, pos, s.size(), RE2::UNANCHORED, groups, n)) {
    auto start = static_cast<std::size_t>(groups[0].data() - s.data());
    out.append(s, pos, start - pos);
    out += with(groups);
    // Advances by the match's length, so a pattern must not match empty text.
    pos = start + groups[0].size();
  }
  out.append(s, std::min(pos, s.size()), std::string::npos);
  return out;
}

inline std::string byRegularExpressions(const std::string& s) {
  static const RE2 cursorRight(R"(\x1b\[(\d*)C)", bytePatterns());
  static const RE2 toLineStart(R"(\x1b\[\d+;1H)", bytePatterns());
  static const RE2 escapes(
      R"(\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[()*+][ -~]|\x1b[0-9<=>@-Z\\^_a-~])",
      bytePatterns());
  static const RE2 crlf("\r\n", bytePatterns());
  std::string t = replaceAll(cursorRight, s, [](const re2::StringPiece* g) {
    // No digits mean one blank, "0" means none; the cap at 1000 keeps long numbers from
    // overflowing.
    std::size_t count = g[1].empty() ? 1 : 0;
    for (char d : g[1])
      count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(d - '0'), 1000);
    return std::string(std::min<std::size_t>(count, term::detail::maxBlanks), ' ');
  });
  t = replaceAll(toLineStart, t, [](const re2::StringPiece*) { return std::string("\n"); });
  // Must follow the two passes above: this pattern matches their sequences too and would delete
  // them.
  t = replaceAll(escapes, t, [](const re2::StringPiece*) { return std::string(); });
  // Last, because removing an escape between CR and LF brings them together.
  return replaceAll(crlf, t, [](const re2::StringPiece*) { return std::string("\n"); });
}

}  // namespace term_test
