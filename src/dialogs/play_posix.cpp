#include <filesystem>

#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "platform/fatal.h"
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

}  // namespace trellic
