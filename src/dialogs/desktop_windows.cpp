#include "dialogs/dialogs.h"

namespace trellic {

// The links are named after the launchers themselves; the project's name is not needed.
Result<shortcutPlaces> makeShortcuts(const std::string&,
                                     const std::vector<std::string>& launchers) {
  if (Status ran = powershellShortcuts(launchers, term::Environ()).Run(); !ran) return ran.error();
  return shortcutPlaces{.menu = false, .desktop = true};
}

}  // namespace trellic
