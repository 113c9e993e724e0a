/*
 * Reads one registry string named by a single backslash-separated path. regValue() splits the
 * path, opens the key for querying and leaves the value to readString(); a failure at any of these
 * steps gives "" and no reason.
 */
#include <vector>

#include "platform/registry.h"
#include "platform/win32.h"

namespace trellic {
namespace {

class Key {
 public:
  Key() = default;
  ~Key() {
    if (k_) ::RegCloseKey(k_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &k_; }
  HKEY get() const { return k_; }

 private:
  HKEY k_ = nullptr;
};

// Only the two short names, exactly as written: a manifest that says "hkcu" or
// "HKEY_CURRENT_USER" names nothing.
HKEY rootKey(std::string_view name) {
  if (name == "HKLM") return HKEY_LOCAL_MACHINE;
  if (name == "HKCU") return HKEY_CURRENT_USER;
  return nullptr;
}

// The value as text when it is a string type; expandable strings stay unexpanded.
std::string readString(HKEY key, const std::wstring& value) {
  std::vector<BYTE> data(512);
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    LONG rc = ::RegQueryValueExW(key, value.c_str(), nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      // On ERROR_MORE_DATA the size is the number of bytes needed. The value may change before the
      // next call, so the loop asks again until it fits.
      data.resize(size + sizeof(wchar_t));
      continue;
    }
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
    std::wstring_view text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    // Stored text may lack its terminating null or have several, so it ends at the first null, or
    // at the returned size when there is none.
    return os::fromWide(text.substr(0, text.find(L'\0')));
  }
}

}  // namespace

std::string regValue(const std::string& p) {
  // "HKCU\Software\Demo\Path" gives the root "HKCU", the key "Software\Demo" and the value "Path".
  size_t last = p.rfind('\\');
  if (last == std::string::npos) return "";
  std::string_view keyPart = std::string_view(p).substr(0, last);
  std::string valueName = p.substr(last + 1);
  size_t first = keyPart.find('\\');
  HKEY root = rootKey(keyPart.substr(0, first));
  if (!root) return "";
  // With "HKCU\Path" nothing lies between root and value, so the key path is empty and the value
  // is read from the root itself.
  std::string_view path = first == std::string_view::npos ? "" : keyPart.substr(first + 1);
  auto keyPath = os::toWide(path);
  auto name = os::toWide(valueName);
  if (!keyPath || !name) return "";
  Key key;
  if (::RegOpenKeyExW(root, keyPath->c_str(), 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) {
    return "";
  }
  return readString(key.get(), *name);
}

}  // namespace trellic
