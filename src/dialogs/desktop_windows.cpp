#include "core/app.h"
#include "dialogs/dialogs.h"

namespace trellic {

void App::desktop() {
  auto st = powershellShortcuts(launchers, term::Environ()).Run();
  if (!st) {
    msg = "Could not make the shortcuts: " + st.error().text();
    return;
  }
  msg = "The shortcuts are on your desktop.";
}

}  // namespace trellic
