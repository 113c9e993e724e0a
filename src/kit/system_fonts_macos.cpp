// macOS keeps its fonts in the system's, the machine's and the user's font folders; the fonts
// below cover the scripts and symbols that the embedded fonts lack.
#include "kit/font_folders.h"
#include "platform/folders.h"

namespace trellic {

std::vector<fontFile> systemFontsFor(char32_t, int) {
  static const std::vector<std::string> folders = [] {
    std::vector<std::string> v{"/System/Library/Fonts", "/System/Library/Fonts/Supplemental",
                               "/Library/Fonts"};
    if (auto home = homeDir()) v.push_back(*home + "/Library/Fonts");
    return v;
  }();
  static const std::vector<std::string> names{
      "PingFang.ttc",         "Hiragino Sans GB.ttc", "ヒラギノ角ゴシック W3.ttc",
      "AppleSDGothicNeo.ttc", "Apple Symbols.ttf",    "Arial Unicode.ttf",
      "STHeiti Light.ttc"};
  return fontsIn(folders, names);
}

}  // namespace trellic
