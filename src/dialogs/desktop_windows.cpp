#include "dialogs/dialogs.h"

namespace trellic {

const char* const shortcutsMade = "The shortcuts are on your desktop.";

// The links are named after the launchers themselves; the project's name is not needed.
Status makeShortcuts(const std::string&, const std::vector<std::string>& launchers) {
  return powershellShortcuts(launchers, term::Environ()).Run();
}

}  // namespace trellic
