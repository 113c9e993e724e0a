// The launcher's resources, read back from a windowed program built with them.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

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

// The icon resources of the probe, loaded as data: the module is freed with the object.
class IconResources : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryExW(probePath().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) ::FreeLibrary(module_);
  }

  // The group icons' ids, in the order Explorer takes them: the first is the program's icon.
  std::vector<ULONG_PTR> groupIds() {
    std::vector<ULONG_PTR> ids;
    ::EnumResourceNamesW(
        module_, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
          reinterpret_cast<std::vector<ULONG_PTR>*>(found)->push_back(
              IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    return ids;
  }

  // The sizes the group icon 1 lists (a width byte of 0 means 256), in its order.
  std::vector<int> groupSizes() {
    std::vector<int> sizes;
    HRSRC r = ::FindResourceW(module_, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    if (!r) return sizes;
    const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module_, r)));
    const DWORD n = ::SizeofResource(module_, r);
    // A header of three words, then one entry of 14 bytes per picture.
    if (!bytes || n < 6) return sizes;
    const int count = bytes[4] | bytes[5] << 8;
    for (int i = 0; i < count && 6u + 14u * (i + 1) <= n; ++i) {
      const BYTE width = bytes[6 + 14 * i], height = bytes[6 + 14 * i + 1];
      sizes.push_back(width == height ? (width == 0 ? 256 : width) : -1);
    }
    return sizes;
  }

  HMODULE module_ = nullptr;
};

struct iconPixel {
  int width = 0;
  BYTE a = 0, r = 0, g = 0, b = 0;
};

// The width of the icon's picture and the colour of its middle pixel.
iconPixel middleOf(HICON icon) {
  iconPixel out;
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return out;
  BITMAP bm{};
  ::GetObjectW(info.hbmColor, sizeof bm, &bm);
  out.width = bm.bmWidth;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  std::vector<BYTE> px(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight) * 4);
  HDC dc = ::GetDC(nullptr);
  const int rows = ::GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bm.bmHeight), px.data(), &bi,
                               DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, dc);
  if (rows == bm.bmHeight && !px.empty()) {
    const size_t at = (static_cast<size_t>(bm.bmHeight / 2) * static_cast<size_t>(bm.bmWidth) +
                       static_cast<size_t>(bm.bmWidth / 2)) *
                      4;
    out.b = px[at];
    out.g = px[at + 1];
    out.r = px[at + 2];
    out.a = px[at + 3];
  }
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return out;
}

TEST_F(IconResources, TheFirstIconIsTheLaunchersAtEverySize) {
  const std::vector<ULONG_PTR> ids = groupIds();
  ASSERT_FALSE(ids.empty()) << "no icon in the probe";
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(groupSizes(), (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));

  // Each size loads as itself, with the red triangle at its middle.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    HICON icon = static_cast<HICON>(
        ::LoadImageW(module_, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << size;
    const iconPixel middle = middleOf(icon);
    ::DestroyIcon(icon);
    EXPECT_EQ(middle.width, size);
    EXPECT_GT(middle.r, 170) << size;
    EXPECT_LT(middle.g, 90) << size;
    EXPECT_LT(middle.b, 90) << size;
  }
}

// The window's class takes the large and the small icon that the system extracts from the
// program's first icon.
TEST(ProgramIcon, TheSystemExtractsALargeAndASmallIcon) {
  HICON large = nullptr, small = nullptr;
  ASSERT_EQ(::ExtractIconExW(probePath().c_str(), 0, &large, &small, 1), 2u);
  EXPECT_EQ(middleOf(large).width, ::GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(middleOf(small).width, ::GetSystemMetrics(SM_CXSMICON));
  ::DestroyIcon(large);
  ::DestroyIcon(small);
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
