/*
 * Builds code-point operations on `decodeRune` and `appendRune`, with utf8proc supplying case and
 * category. The loops move on by the length that `decodeRune` reports, which is at least 1, so
 * malformed text cannot stall them. `trimSpace` and `firstRunes` return views into their argument,
 * valid only as long as its storage is.
 */
#include "base/utf8.h"

#include <utf8proc.h>

namespace trellic {

char32_t lowerRune(char32_t c) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

char32_t titleRune(char32_t c) {
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(c)));
}

bool joinsPrevious(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
      return true;
    default:
      return false;
  }
}

std::u32string toRunes(std::string_view s) {
  std::u32string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t n = 0;
    r += decodeRune(s.substr(i), n);
    i += n;
  }
  return r;
}

// Not an exact inverse of `toRunes`: an invalid byte comes back as the three bytes of U+FFFD.
std::string fromRunes(std::u32string_view r) {
  std::string s;
  s.reserve(r.size());
  for (char32_t c : r) appendRune(s, c);
  return s;
}

bool isSpaceRune(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The range ends before the zero-width space U+200B, which is not trimmed.
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// The bytes of the white-space code point at the start of `s`, or 0 when it starts otherwise.
size_t leadingSpace(std::string_view s) {
  size_t n = 0;
  char32_t c = decodeRune(s, n);
  if (c == kInvalidRune && n == 1) return 0;
  return isSpaceRune(c) ? n : 0;
}

// The start of the last code point of the non-empty `s`.
size_t lastRuneStart(std::string_view s) {
  size_t i = s.size() - 1;
  // Steps back over at most three continuation bytes, since a code point has no more than four
  // bytes; in a longer stray run it stops inside the run.
  for (int back = 0; i > 0 && back < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
       ++back) {
    --i;
  }
  return i;
}

}  // namespace

std::string_view firstRunes(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t len = 0; n > 0 && at < s.size(); --n, at += len)
    (void)decodeRune(s.substr(at), len);
  return s.substr(0, at);
}

std::string_view trimSpace(std::string_view s) {
  while (size_t n = s.empty() ? 0 : leadingSpace(s)) s.remove_prefix(n);
  while (!s.empty()) {
    size_t at = lastRuneStart(s);
    // The white space must reach exactly to the end. In a space followed by a stray 0x80, the
    // space covers 1 of 2 bytes, so trimming stops and both stay.
    if (leadingSpace(s.substr(at)) != s.size() - at) break;
    s.remove_suffix(s.size() - at);
  }
  return s;
}

std::string dropControls(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // Testing single bytes cannot split a character, because every byte of a multi-byte sequence
    // is 0x80 or higher.
    if (!isStrayControl(static_cast<unsigned char>(c))) r += c;
  }
  return r;
}

}  // namespace trellic
