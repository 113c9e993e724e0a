#include "platform/win32.h"

namespace trellic {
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
  auto w = os::toWide(path);
  if (!w) return os::sysError(op, path, ERROR_INVALID_PARAMETER);
  // "\\?\" and "\\.\" paths already bypass the plain form's rules.
  if (w->size() < kPlainPathLimit || hasPrefix(*w, L"\\\\?\\") || hasPrefix(*w, L"\\\\.\\")) {
    return w;
  }
  return extendedForm(*w);
}

}  // namespace trellic
