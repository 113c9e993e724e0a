#pragma once
// UTF-8 <-> UTF-16 for the system calls of Windows, kept portable so that it is tested
// everywhere.
#include <string>
#include <string_view>

#include "core/result.h"

namespace trellic {

// The UTF-16 form of UTF-8 text, for a NUL-terminated system string: an error when the text
// holds a NUL character, which would cut it short. Invalid bytes become U+FFFD.
Result<std::u16string> utf16z(std::string_view s);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::u16string_view s);

}  // namespace trellic
