#include "os/wide_windows.h"

#include "base/utf16.h"

namespace os {

// wchar_t is the UTF-16 code unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

trellic::Result<std::wstring> toWide(std::string_view utf8) {
  auto u = utf16z(utf8);
  if (!u) return u.error();
  return std::wstring(reinterpret_cast<const wchar_t*>(u->data()), u->size());
}

std::string fromWide(std::wstring_view utf16) {
  return fromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

}  // namespace os
