#pragma once
// Small UTF-8 helpers shared by the text kit, the output lines and the path matching.
#include <string>
#include <string_view>
#include <vector>

namespace trellic {

inline constexpr char32_t kInvalidRune = 0xFFFD;

// Decodes the code point at the start of `s`; sets `len` to the bytes it takes. An invalid or
// incomplete sequence gives U+FFFD with `len` 1 (so a caller always moves forward).
char32_t decodeRune(std::string_view s, size_t& len);

// Appends the UTF-8 form of `c`.
void appendRune(std::string& out, char32_t c);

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
