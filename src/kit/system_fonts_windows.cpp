// Windows has a font folder for the machine and, since Windows 10, one for the user. The
// fonts below cover the scripts and symbols that the embedded fonts lack, in the order a
// Windows desktop prefers them; the CJK ones come in every Windows of those languages, and
// with the language packs of any other.
#include <windows.h>

#include "kit/font_folders.h"
#include "os/env.h"
#include "os/wide_windows.h"

namespace trellic {

namespace {

std::string windowsFolder() {
  wchar_t buf[MAX_PATH];
  const UINT n = ::GetSystemWindowsDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  return os::fromWide(std::wstring(buf, n));
}

std::vector<std::string> fontFolders() {
  std::vector<std::string> folders;
  if (const std::string win = windowsFolder(); !win.empty()) folders.push_back(win + "\\Fonts");
  if (const std::string local = os::environmentValue("LOCALAPPDATA"); !local.empty())
    folders.push_back(local + "\\Microsoft\\Windows\\Fonts");
  return folders;
}

const std::vector<std::string>& namesFor(int kind) {
  static const std::vector<std::string> regular{
      "segoeui.ttf",  "seguisym.ttf", "msyh.ttc",     "YuGothM.ttc",  "meiryo.ttc",
      "msgothic.ttc", "malgun.ttf",   "simsun.ttc",   "mingliub.ttc", "Nirmala.ttf",
      "ebrima.ttf",   "seguihis.ttf", "arialuni.ttf", "tahoma.ttf",   "micross.ttf"};
  static const std::vector<std::string> bold = [] {
    std::vector<std::string> v{"segoeuib.ttf", "msyhbd.ttc",   "YuGothB.ttc",  "meiryob.ttc",
                               "malgunbd.ttf", "NirmalaB.ttf", "ebrimabd.ttf", "tahomabd.ttf"};
    v.insert(v.end(), regular.begin(), regular.end());
    return v;
  }();
  static const std::vector<std::string> mono = [] {
    std::vector<std::string> v{"consola.ttf", "cour.ttf"};
    v.insert(v.end(), regular.begin(), regular.end());
    return v;
  }();
  return kind == 1 ? bold : kind == 2 ? mono : regular;
}

}  // namespace

std::vector<fontFile> systemFontsFor(char32_t, int kind) {
  static const std::vector<std::string> folders = fontFolders();
  return fontsIn(folders, namesFor(kind));
}

}  // namespace trellic
