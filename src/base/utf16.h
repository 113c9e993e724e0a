#pragma once
// UTF-8 and UTF-16. Every path and text in the program is UTF-8; UTF-16 exists only at the
// boundary to the system functions that take it (Windows), and this is its one conversion, kept
// portable so that it is tested on every system.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

inline constexpr char32_t kInvalidRune = 0xFFFD;

// Decodes the code point at the start of `s`; sets `len` to the bytes it takes. An invalid or
// incomplete sequence gives U+FFFD with `len` 1 (so a caller always moves forward).
char32_t decodeRune(std::string_view s, std::size_t& len);

// Appends the UTF-8 form of `c`; a surrogate or a value beyond U+10FFFF as U+FFFD.
void appendRune(std::string& out, char32_t c);

// The UTF-16 form of UTF-8 text, for a NUL-terminated system string: the error "invalid
// argument" when the text holds a NUL character, which would cut it short. Invalid bytes
// become U+FFFD.
trellic::Result<std::u16string> utf16z(std::string_view s);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::u16string_view s);

}  // namespace os
