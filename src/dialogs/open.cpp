// Opening a folder, a file or a web address for the user, who hears of a failure.
#include "core/app.h"
#include "core/fatal.h"

namespace trellic {

void App::openOrTell(const std::string& p) {
  goPlain([this, p] {
    Status opened = sys->open(p);
    if (opened) return;
    // The message names the path, so the user learns where the folder or the log is.
    ui([this, p, why = opened.error().text()] { msg = "Could not open " + p + ": " + why; });
  });
}

}  // namespace trellic
