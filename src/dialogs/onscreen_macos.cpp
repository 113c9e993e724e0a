#include "dialogs/dialogs.h"

namespace trellic {

// The macOS window server keeps a dialog's window on the screen itself.
void keepOnScreen(const std::string&, std::stop_token) {}

// The dialog's window cannot be brought forward from here.
bool raiseDialog(const std::string&) {
  return false;
}

}  // namespace trellic
