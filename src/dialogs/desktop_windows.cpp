#include "core/app.h"
#include "dialogs/dialogs.h"

namespace trellic {

void App::desktop() {
  auto ran = powershellShortcuts(launchers, term::Environ()).Run();
  if (!ran) {
    msg = "Could not make the shortcuts: " + ran.error().text();
    return;
  }
  msg = "The shortcuts are on your desktop.";
}

}  // namespace trellic
