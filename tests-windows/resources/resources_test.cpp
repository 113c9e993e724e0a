// The launcher's resources, read back from a windowed program built with them.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/wide_windows.h"
#include "support/wine.h"

using os::fromWide;

namespace {

std::wstring probePath() {
  return testing_support::programDir() + L"\\trellic_gui_probe.exe";
}

class VersionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(probePath().c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version record in the probe";
    data_.resize(size);
    ASSERT_TRUE(::GetFileVersionInfoW(probePath().c_str(), 0, size, data_.data()));
  }

  std::string text(const wchar_t* name) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    wchar_t* value = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(data_.data(), key.c_str(), reinterpret_cast<void**>(&value), &len)) {
      return "<missing>";
    }
    std::wstring_view v(value, len);
    return fromWide(v.substr(0, v.find(L'\0')));
  }

  std::vector<BYTE> data_;
};

TEST_F(VersionRecord, NamesTheGameAndVersion0100) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(::VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(text(L"ProductName"), "Grelt trellic");
  EXPECT_EQ(text(L"FileDescription"), "Grelt trellic installer");
  EXPECT_EQ(text(L"FileVersion"), "0.1.0.0");
  EXPECT_EQ(text(L"ProductVersion"), "0.1.0.0");
}

// The loader reads resource 1 of type RT_MANIFEST of an executable.
std::string manifestText() {
  HMODULE m = ::LoadLibraryExW(probePath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!m) return "";
  std::string xml;
  if (HRSRC r = ::FindResourceW(m, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    if (HGLOBAL g = ::LoadResource(m, r)) {
      xml.assign(static_cast<const char*>(::LockResource(g)), ::SizeofResource(m, r));
    }
  }
  ::FreeLibrary(m);
  return xml;
}

TEST(Manifest, DeclaresDpiAwarenessPrivilegesSystemsAndCommonControls) {
  std::string xml = manifestText();
  ASSERT_FALSE(xml.empty()) << "no application manifest in the probe";
  for (const char* part : {
           "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
           "permonitorv2,system</dpiAwareness>",
           "<dpiAware "
           "xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>",
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and later
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           // argv and the narrow functions speak UTF-8 from Windows 10 1903 on
           "<activeCodePage "
           "xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
       }) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }
}

// A windowed program: the image's subsystem is the GUI one, so no console opens with it.
TEST(Subsystem, IsTheWindowedOne) {
  std::ifstream f(std::filesystem::path(probePath()), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  f.read(reinterpret_cast<char*>(&dos), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  f.seekg(dos.e_lfanew);
  IMAGE_NT_HEADERS64 nt{};
  f.read(reinterpret_cast<char*>(&nt), sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

}  // namespace
