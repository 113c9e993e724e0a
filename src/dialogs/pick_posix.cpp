#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "dialogs/dialogs.h"

namespace trellic {
namespace {

// Whether `name` is an executable file in a folder of PATH (an empty entry is the current
// folder, as the shell has it).
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  for (;;) {
    size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    std::string file = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat sb {};
    if (::stat(file.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
        ::access(file.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

// GNOME's dialog first, KDE's when it is missing; with neither the command fails to start,
// which the caller treats like a cancel.
term::Cmd folderDialog(const std::string& title, const std::string& start) {
  if (!onPath("zenity") && onPath("kdialog")) return kdialogPicker(title, start, term::Environ());
  return zenityPicker(title, start, term::Environ());
}

std::string dialogReply(std::string_view reply) {
  return std::string(reply);
}

}  // namespace trellic
