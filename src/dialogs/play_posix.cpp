#include <filesystem>

#include "core/app.h"
#include "core/fatal.h"
#include "core/paths.h"
#include "dialogs/dialogs.h"
#include "term/term.h"

namespace trellic {

// The launcher file is handed to the shell as an argument, never as command text, so no
// character of its path can change what runs. The game then lives on its own; the waiter only
// reaps it when it ends.
Status startLauncher(const std::string& p) {
  // The shell runs in the launcher file's folder, where a relative path would mean another file.
  const std::string file = isAbsolutePath(p) ? p : pathText(std::filesystem::absolute(fsPath(p)));
  term::Cmd c = term::Command("/bin/sh", {file});
  c.dir = dirName(p);
  auto started = c.StartDetached();
  if (!started) return started.error();
  goPlain([child = *started] { (void)child->Wait(); });
  return {};
}

// Starting is quick here, so it runs on the UI thread and the outcome shows at once.
void App::play(const std::string& p) {
  if (auto started = sys->play(p); !started) {
    msg = "Could not start it: " + started.error().text();
    return;
  }
  tellGood(startedText(p));
}

}  // namespace trellic
