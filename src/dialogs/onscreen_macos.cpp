#include "dialogs/dialogs.h"

namespace trellic {

// The macOS window server keeps a dialog's window on the screen itself.
void keepOnScreen(const std::string&, std::stop_token) {}

}  // namespace trellic
