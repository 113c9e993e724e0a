/*
 * Points HKEY_CURRENT_USER at a volatile key named after the process id and writes the tests'
 * values there. createUserKey sets the redirection up on its first call and hands out the handles
 * that setString and setDword write through. deleteUserKey relies on that earlier call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/registry_sandbox.h"

namespace testing_support {
namespace {

std::wstring sandboxKeyPath() {
  return L"Software\\trellic-test-" + std::to_wstring(::GetCurrentProcessId());
}

// Lifts the redirection first: the sandbox's path is relative to the real HKEY_CURRENT_USER and
// would otherwise be looked up inside the sandbox.
void removeSandboxKey() {
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, sandboxKeyPath().c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, sandboxKeyPath().c_str());
}

void redirectCurrentUser() {
  // The static's initialiser runs once. It aborts on failure, since going on would write to the
  // user's real keys.
  static const bool done = [] {
    HKEY sandbox = nullptr;
    LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, sandboxKeyPath().c_str(), 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &sandbox, nullptr);
    if (rc != ERROR_SUCCESS) std::abort();
    if (::RegOverridePredefKey(HKEY_CURRENT_USER, sandbox) != ERROR_SUCCESS) std::abort();
    ::RegCloseKey(sandbox);
    std::atexit(removeSandboxKey);
    return true;
  }();
  (void)done;
}

}  // namespace

HKEY createUserKey(const std::wstring& path) {
  redirectCurrentUser();
  HKEY key = nullptr;
  LONG rc = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr);
  EXPECT_EQ(rc, ERROR_SUCCESS);
  return key;
}

void setString(HKEY key, const std::wstring& name, const std::wstring& value, DWORD type) {
  // Counts the closing null: L"abc" gives (3 + 1) * 2 = 8 bytes.
  auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  LONG rc = ::RegSetValueExW(key, name.c_str(), 0, type,
                             reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  EXPECT_EQ(rc, ERROR_SUCCESS);
}

void setDword(HKEY key, const std::wstring& name, DWORD value) {
  LONG rc = ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value);
  EXPECT_EQ(rc, ERROR_SUCCESS);
}

void deleteUserKey(const std::wstring& path) {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
  ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace testing_support
