#pragma once
// Small UTF-8 helpers shared by the text kit, the output lines and the path matching.
#include <string>
#include <string_view>
#include <vector>

#include "base/utf16.h"

namespace trellic {

// Decoding and encoding one code point belong to the system layer's UTF-8 and UTF-16.
using os::appendRune;
using os::decodeRune;
using os::kInvalidRune;

// The code points of `s` (invalid bytes become U+FFFD, one each).
std::u32string toRunes(std::string_view s);
std::string fromRunes(std::u32string_view r);

// Unicode's simple case mappings of one code point (utf8proc's tables); a code point without
// a mapping is returned as it is. The title case is the form of a sentence's first letter:
// "ǆ" becomes "ǅ", and Georgian letters keep their form.
char32_t lowerRune(char32_t c);
char32_t titleRune(char32_t c);

// Whether `c` belongs with the character before it in print: a combining mark, a variation
// selector, a joiner or another format character.
bool joinsPrevious(char32_t c);

// White space: ASCII space and controls, NEL, no-break space and the Unicode space separators.
bool isSpaceRune(char32_t c);

// `s` without the white space at both ends (whole code points; invalid bytes are kept).
std::string_view trimSpace(std::string_view s);

// A byte that reaches no log and no screen: a control below 0x20 other than tab and line feed,
// or DEL. Text from outside (a setup's output, an error's text, a path) may carry them, and in
// a log they act on the terminal of whoever reads it with `cat` or `tail`.
constexpr bool isStrayControl(unsigned char b) {
  return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7f;
}

// `s` without its stray controls.
std::string dropControls(std::string_view s);

// The first `n` code points of `s` (an invalid byte counts as one), or all of `s`.
std::string_view firstRunes(std::string_view s, std::size_t n);

}  // namespace trellic
