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

namespace {

// CreateDirectoryW's limit, the lowest of the plain-path limits (room for an 8.3 name).
constexpr size_t kPlainPathLimit = MAX_PATH - 12;

bool hasPrefix(std::wstring_view p, std::wstring_view prefix) {
  return p.substr(0, prefix.size()) == prefix;
}

// The full form behind "\\?\" ("\\?\UNC\" for a share), or `p` itself when the system
// can't make it full.
std::wstring extendedForm(const std::wstring& p) {
  DWORD n = ::GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(p.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return p;
  full.resize(n);
  if (hasPrefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

Result<std::wstring> widePath(const std::string& op, const std::string& path) {
  auto w = toWide(path);
  if (!w) return windowsError(op, path, ERROR_INVALID_PARAMETER);
  // "\\?\" and "\\.\" paths already bypass the plain form's rules.
  if (w->size() < kPlainPathLimit || hasPrefix(*w, L"\\\\?\\") || hasPrefix(*w, L"\\\\.\\")) {
    return w;
  }
  return extendedForm(*w);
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
