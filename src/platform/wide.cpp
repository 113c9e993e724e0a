/*
 * Converts between UTF-8 and UTF-16 one code point at a time, with decodeRune() and appendRune()
 * handling the UTF-8 side.
 */
#include "platform/wide.h"

#include "core/utf8.h"

namespace trellic {

Result<std::u16string> utf16z(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return Error("invalid argument");
  std::u16string out;
  out.reserve(s.size());
  while (!s.empty()) {
    size_t len = 0;
    char32_t c = decodeRune(s, len);
    s.remove_prefix(len);
    if (c >= 0x10000) {
      // Beyond U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which splits
      // into 0xD83D and 0xDE00.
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
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    const bool high = c >= 0xD800 && c < 0xDC00;
    const bool low = c >= 0xDC00 && c < 0xE000;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      // The pair's low half is used up here; the loop's own step passes the high one.
      ++i;
    } else if (high || low) {
      c = kInvalidRune;
    }
    appendRune(out, c);
  }
  return out;
}

}  // namespace trellic
