/*
 * Converts text one code point at a time: `utf16z` reads with `decodeRune` and writes UTF-16
 * units, and `fromUtf16` joins units and writes with `appendRune`. Both directions put U+FFFD in
 * place of malformed input and carry on; only a NUL makes `utf16z` fail.
 */
#include "base/utf16.h"

namespace os {

char32_t decodeRune(std::string_view s, std::size_t& len) {
  // Stays 1 on every failing path, empty input included, so callers test for the end of the text
  // themselves.
  len = 1;
  if (s.empty()) return kInvalidRune;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return b0;
  int need;
  char32_t c;
  // Bounds for the second byte. The lead bytes below narrow them: E0 and F0 to refuse overlong
  // forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte, C0 or C1 (which could only start overlong forms), or F5 and
    // above.
    return kInvalidRune;
  }
  if (s.size() < static_cast<std::size_t>(need) + 1) return kInvalidRune;
  for (int i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return kInvalidRune;
    lo = 0x80;
    hi = 0xBF;
    // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  len = need + 1;
  return c;
}

void appendRune(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kInvalidRune;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

trellic::Result<std::u16string> utf16z(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return trellic::Error("invalid argument");
  std::u16string out;
  out.reserve(s.size());
  while (!s.empty()) {
    std::size_t len = 0;
    char32_t c = decodeRune(s, len);
    s.remove_prefix(len);
    if (c >= 0x10000) {
      // Splits the 20 bits left into two halves: U+1F600 leaves 0xF600, giving D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string fromUtf16(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    const bool high = c >= 0xD800 && c < 0xDC00;
    const bool low = c >= 0xDC00 && c < 0xE000;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The low half is used up here; without the step it would be read again as unpaired.
      ++i;
    } else if (high || low) {
      c = kInvalidRune;
    }
    appendRune(out, c);
  }
  return out;
}

}  // namespace os
