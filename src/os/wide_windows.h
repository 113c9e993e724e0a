#pragma once
// The UTF-16 strings of the Windows "W" functions, as wchar_t.
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

// UTF-8 to UTF-16 for a NUL-terminated system string: the error "invalid argument" when the
// text holds a NUL, which would cut it short. Malformed bytes become U+FFFD.
trellic::Result<std::wstring> toWide(std::string_view utf8);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string fromWide(std::wstring_view utf16);

}  // namespace os
