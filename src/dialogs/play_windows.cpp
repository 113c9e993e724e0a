#include "core/app.h"
#include "core/fatal.h"
#include "core/paths.h"
#include "dialogs/dialogs.h"
#include "platform/shell.h"

namespace trellic {

Status startLauncher(const std::string& p) {
  return shellOpen(p, dirName(p));
}

// The shell starts the launcher and returns; its answer can take a while, so it is awaited on
// a background thread and a failure comes back through the UI queue.
void App::play(const std::string& p) {
  goGuarded([this, p] {
    auto started = sys->play(p);
    if (started) {
      ui([this, p] { tellGood(startedText(p)); });
      return;
    }
    ui([this, text = started.error().text()] { msg = "Could not start it: " + text; });
  });
}

}  // namespace trellic
