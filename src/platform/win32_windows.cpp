#include <cwctype>
#include <vector>

#include "platform/wide.h"
#include "platform/win32.h"

namespace trellic {

// wchar_t is the UTF-16 code unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

Result<std::wstring> toWide(std::string_view utf8) {
  auto u = utf16z(utf8);
  if (!u) return u.error();
  return std::wstring(reinterpret_cast<const wchar_t*>(u->data()), u->size());
}

std::string fromWide(std::wstring_view utf16) {
  return fromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

std::string systemMessage(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf ? buf : L"", n);
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  text[0] = static_cast<wchar_t>(std::towlower(text[0]));
  return fromWide(text);
}

Error windowsError(const std::string& op, const std::string& path, DWORD code) {
  std::string where = path.empty() ? op : op + " " + path;
  return Error(where + ": " + systemMessage(code));
}

std::string environmentValue(const wchar_t* name) {
  std::vector<wchar_t> buf(256);
  for (;;) {
    DWORD n = ::GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return fromWide(std::wstring_view(buf.data(), n));
    buf.resize(n);
  }
}

}  // namespace trellic
