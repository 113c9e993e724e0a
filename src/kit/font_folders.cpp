/*
 * Lists candidate font files by globbing each name in each non-empty folder; no font is parsed
 * here, and every hit gets index 0.
 */
#include "kit/font_folders.h"

#include "base/manifest.h"

namespace trellic {

std::vector<fontFile> fontsIn(const std::vector<std::string>& folders,
                              const std::vector<std::string>& names) {
  std::vector<fontFile> out;
  for (const std::string& name : names) {
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      for (std::string& path : glob(folder, name)) out.push_back({std::move(path), 0});
    }
  }
  return out;
}

}  // namespace trellic
