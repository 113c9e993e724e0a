// `wrapText` and `fitText` under measures of the target's own: two that grow with the text
// (per byte, per code point) and one that doesn't (a hash, sometimes NaN).
//
// Input: one byte choosing the measure, two bytes of width, then the text.
//
// wrap: the lines of each paragraph hold its words, in order, none lost, joined by single
// blanks; every word joined to a line fitted when it was joined, and every break was forced by
// the next word. fit: the text itself, or a middle cut of 4 to n - 1 code points, never more
// than the input's code points plus 3, valid UTF-8 whenever the input is; under a growing
// measure the cut is the longest that fits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "kit/layout.h"
#include "utf8_check.h"

namespace {

using trellic::measure;

double perByte(const std::string& s) {
  double w = 0;
  for (unsigned char c : s) w += c % 7 + 1;
  return w;
}

double perCodePoint(const std::string& s) {
  return static_cast<double>(fuzzcheck::codePoints(s));
}

double hashed(const std::string& s) {
  std::size_t h = std::hash<std::string>{}(s);
  if (h % 5 == 0) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(h % 1000);
}

// The two rules say it differently, which tells apart only for NaN: wrap breaks a line when
// it is wider than the width, fit takes a text when it is no wider.
bool joins(double width, double w) {
  return !(width > w);
}
bool fits(double width, double w) {
  return width <= w;
}

// The words of a paragraph: the runs between white-space code points.
std::vector<std::string> wordsOf(std::string_view p) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t i = 0; i < p.size();) {
    std::size_t n = 0;
    char32_t c = trellic::decodeRune(p.substr(i), n);
    if (trellic::isSpaceRune(c)) {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word.append(p.substr(i, n));
    }
    i += n;
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

std::string joined(const std::vector<std::string>& words, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) s += ' ';
    s += words[i];
  }
  return s;
}

void checkParagraph(std::string_view p, const std::vector<std::string>& lines, double w,
                    const measure& width) {
  if (lines.empty()) __builtin_trap();
  std::vector<std::string> all;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::vector<std::string> ws = wordsOf(lines[l]);
    if (joined(ws, ws.size()) != lines[l]) __builtin_trap();
    if (ws.empty() && lines.size() != 1) __builtin_trap();
    for (std::size_t k = 2; k <= ws.size(); ++k) {
      if (!joins(width(joined(ws, k)), w)) __builtin_trap();
    }
    if (l + 1 < lines.size()) {
      std::vector<std::string> next = wordsOf(lines[l + 1]);
      if (ws.empty() || next.empty()) __builtin_trap();
      if (joins(width(lines[l] + " " + next[0]), w)) __builtin_trap();
    }
    all.insert(all.end(), ws.begin(), ws.end());
  }
  if (all != wordsOf(p)) __builtin_trap();
}

void checkWrap(std::string_view s, double w, const measure& width) {
  const std::vector<std::string> lines = trellic::wrapText(s, w, width);
  std::size_t at = 0;
  std::string_view rest = s;
  for (;;) {
    const std::size_t nl = rest.find('\n');
    const std::string_view p = rest.substr(0, nl);
    const std::vector<std::string> own = trellic::wrapText(p, w, width);
    if (at + own.size() > lines.size()) __builtin_trap();
    if (!std::equal(own.begin(), own.end(), lines.begin() + static_cast<std::ptrdiff_t>(at))) {
      __builtin_trap();
    }
    checkParagraph(p, own, w, width);
    at += own.size();
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  if (at != lines.size()) __builtin_trap();
}

void checkFit(const std::string& s, double w, const measure& width, bool growing) {
  const std::string got = trellic::fitText(s, w, width);
  const std::u32string runes = trellic::toRunes(s);
  const std::size_t n = runes.size();
  if (fuzzcheck::codePoints(s) != n) __builtin_trap();
  if (fuzzcheck::codePoints(got) > n + 3) __builtin_trap();
  if (fuzzcheck::validUtf8(s) && !fuzzcheck::validUtf8(got)) __builtin_trap();
  if (n <= 4 || fits(width(s), w)) {
    if (got != s) __builtin_trap();
    return;
  }
  auto candidate = [&](std::size_t m) {
    return trellic::fromRunes(runes.substr(0, (m + 1) / 2)) + " \u2026 " +
           trellic::fromRunes(runes.substr(n - m / 2));
  };
  std::size_t kept = fuzzcheck::codePoints(got);
  if (kept < 7 || kept - 3 < 4 || kept - 3 > n - 1) __builtin_trap();
  kept -= 3;
  if (got != candidate(kept)) __builtin_trap();
  if (!growing) return;
  if (kept > 4 && !fits(width(got), w)) __builtin_trap();
  if (kept < n - 1 && fits(width(candidate(kept + 1)), w)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 2048) return 0;
  const measure measures[] = {perByte, perCodePoint, hashed};
  const std::size_t pick = data[0] % 3;
  const measure& width = measures[pick];
  const double w = (data[1] | data[2] << 8) / 16.0;
  const std::string s(reinterpret_cast<const char*>(data + 3), size - 3);
  checkWrap(s, w, width);
  checkFit(s, w, width, pick != 2);
  return 0;
}
