#include <algorithm>

#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"

namespace trellic {

void App::findLaunchers() {
  launchers.clear();
  static const std::vector<std::string> onWindows = {".cmd", ".lnk", ".bat"};
  static const std::vector<std::string> elsewhere = {".sh", ".command"};
  const auto& exts = windows ? onWindows : elsewhere;
  for (std::string& p : glob(repoDir(), m.Play)) {
    std::string ext = lowerText(extension(baseName(p)));
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) launchers.push_back(std::move(p));
  }
  std::sort(launchers.begin(), launchers.end());
}

}  // namespace trellic
