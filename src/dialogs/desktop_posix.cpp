#include "base/paths.h"
#include "base/utf8.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace trellic {
namespace {

// The user's desktop folder as xdg-user-dir names it, or "" when it can't tell.
std::string desktopFolder() {
  auto out = term::Command("xdg-user-dir", {"DESKTOP"}).Output();
  return out ? std::string(trimSpace(*out)) : std::string();
}

}  // namespace

const char* const shortcutsMade = "The shortcuts are in your applications menu and on the desktop.";

Status makeShortcuts(const std::string& project, const std::vector<std::string>& launchers) {
  const std::vector<std::string> folders = shortcutFolders(home(), desktopFolder());
  for (const std::string& launcher : launchers) {
    const std::string text = desktopEntry(launcher);
    const std::string file = desktopFileName(project, launcher);
    for (const std::string& folder : folders) {
      // A folder that can't be made shows up as the write error of its first file.
      (void)makeDirs(folder, 0755);
      // Written beside and renamed over, so a menu never reads a half-written entry.
      if (auto written = writeFileAtomic(joinPath(folder, file), text, 0755); !written) {
        return written.error();
      }
    }
  }
  return {};
}

}  // namespace trellic
