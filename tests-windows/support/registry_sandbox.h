#pragma once
// Registry keys for tests. The first call redirects HKEY_CURRENT_USER, for this process alone,
// to a fresh key of its own (removed at exit), so tests can write any value "under HKCU",
// Steam's included, without touching the user's.
#include <windows.h>

#include <string>

namespace testing_support {

// Creates (or opens) the key under the redirected HKEY_CURRENT_USER; the handle stays open.
HKEY createUserKey(const std::wstring& path);
void setString(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type);
void setDword(HKEY key, const std::wstring& name, DWORD value);
// Removes a key and everything below it.
void deleteUserKey(const std::wstring& path);

}  // namespace testing_support
