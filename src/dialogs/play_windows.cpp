#include "core/app.h"
#include "core/fatal.h"
#include "core/paths.h"
#include "platform/shell.h"

namespace trellic {

// The shell starts the launcher and returns; its answer can take a while, so it is awaited on
// a background thread and a failure comes back through the UI queue.
void App::play(const std::string& p) {
  goGuarded([this, p] {
    auto opened = shellOpen(p, dirName(p));
    if (opened) return;
    ui([this, text = opened.error().text()] { msg = "Could not start it: " + text; });
  });
}

}  // namespace trellic
