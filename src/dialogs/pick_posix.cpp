#include "dialogs/dialogs.h"
#include "os/env.h"

namespace trellic {

// GNOME's dialog first, KDE's when it is missing; with neither the command fails to start,
// which the caller treats like a cancel.
term::Cmd folderDialog(const std::string& title, const std::string& start) {
  if (!os::findProgram("zenity") && os::findProgram("kdialog")) {
    return kdialogPicker(title, start, term::Environ());
  }
  return zenityPicker(title, start, term::Environ());
}

std::string dialogReply(std::string_view reply) {
  return std::string(reply);
}

}  // namespace trellic
