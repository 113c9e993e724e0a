// Registry values read through regValue, against real keys. HKEY_CURRENT_USER is redirected
// to a key of the test's own for the whole program, so nothing of the user's is touched.
#include "platform/registry.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "support/registry_sandbox.h"

using trellic::regValue;

namespace {

class RegValue : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = testing_support::createUserKey(L"Software\\Grelt Test\\Größe");
    testing_support::setString(key_, L"Text", L"C:\\Spiele\\Größe Welt ✓", REG_SZ);
    testing_support::setString(key_, L"Expand", L"%SystemRoot%\\Grelt", REG_EXPAND_SZ);
    testing_support::setString(key_, L"Cut", std::wstring(L"before\0after", 12), REG_SZ);
    testing_support::setString(key_, L"Long", std::wstring(3000, L'x'), REG_SZ);
    testing_support::setString(key_, L"", L"the key's default", REG_SZ);
    testing_support::setDword(key_, L"Number", 7);
  }
  void TearDown() override {
    ::RegCloseKey(key_);
    testing_support::deleteUserKey(L"Software\\Grelt Test");
  }

  HKEY key_ = nullptr;
};

TEST_F(RegValue, ReadsStringValuesAndRefusesEverythingElse) {
  const std::string key = "HKCU\\Software\\Grelt Test\\Größe\\";
  struct {
    std::string path;
    std::string want;
  } cases[] = {
      {key + "Text", "C:\\Spiele\\Größe Welt ✓"},
      {key + "Expand", "%SystemRoot%\\Grelt"},  // unexpanded
      {key + "Cut", "before"},                  // ends at the first NUL
      {key + "Long", std::string(3000, 'x')},
      {key, "the key's default"},  // empty value name
      {key + "Number", ""},        // REG_DWORD is no text
      {key + "Missing", ""},
      {"HKCU\\Software\\Grelt Test\\Nowhere\\Text", ""},
      {"HKEY_CURRENT_USER\\Software\\Grelt Test\\Größe\\Text", ""},
      {"hkcu\\Software\\Grelt Test\\Größe\\Text", ""},
      {"HKCR\\Software\\Grelt Test\\Größe\\Text", ""},
      {"HKCU", ""},  // no backslash at all
      {"", ""},
      {"Software\\Grelt Test\\Größe\\Text", ""},
      {key + "Te" + std::string(1, '\0') + "xt", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(regValue(c.path), c.want) << c.path;
}

TEST(RegValueMachine, ReadsTheLocalMachineRootAndAValueDirectlyUnderARoot) {
  wchar_t windowsDir[MAX_PATH];
  UINT n = ::GetWindowsDirectoryW(windowsDir, MAX_PATH);
  std::string got = regValue("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRoot");
  EXPECT_EQ(
      ::CompareStringOrdinal(os::toWide(got)->c_str(), -1, windowsDir, static_cast<int>(n), TRUE),
      CSTR_EQUAL)
      << got;
  // "HKLM\name": the root key itself is opened, which holds no values.
  EXPECT_EQ(regValue("HKLM\\SystemRoot"), "");
}

}  // namespace
