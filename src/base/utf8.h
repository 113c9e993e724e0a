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

// White space: ASCII space and controls, NEL, no-break space and the Unicode space separators.
bool isSpaceRune(char32_t c);

// `s` without the white space at both ends (whole code points; invalid bytes are kept).
std::string_view trimSpace(std::string_view s);

}  // namespace trellic
