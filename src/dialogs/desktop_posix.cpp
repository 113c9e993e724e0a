#include "base/icon.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "dialogs/dialogs.h"
#include "os/env.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace trellic {
namespace {

// The user's desktop folder as xdg-user-dir names it, or "" when it can't tell.
std::string desktopFolder() {
  auto out = term::Command("xdg-user-dir", {"DESKTOP"}).Output();
  return out ? std::string(trimSpace(*out)) : std::string();
}

// The user's data folder, where icon themes look first: $XDG_DATA_HOME when it names an
// absolute path, else ~/.local/share.
std::string dataHome() {
  const std::string x = os::environmentValue("XDG_DATA_HOME");
  if (isAbsolutePath(x)) return x;
  return joinPath({home(), ".local", "share"});
}

}  // namespace

Result<shortcutPlaces> makeShortcuts(const std::string& project,
                                     const std::vector<std::string>& launchers) {
  const std::vector<std::string> folders = shortcutFolders(home(), desktopFolder());
  // The entries name the icon; without it they show the desktop's generic one, which is no
  // reason to go without the shortcuts.
  (void)installIcon(dataHome(), iconPictures());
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
  // The menu's folder comes first; the desktop's follows only when there is one.
  return shortcutPlaces{.menu = true, .desktop = folders.size() > 1};
}

}  // namespace trellic
