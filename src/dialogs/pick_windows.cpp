#include "dialogs/dialogs.h"

namespace trellic {

// The folder browser's script stays as it is; it opens where Windows last left it.
term::Cmd folderDialog(const std::string& title, const std::string&) {
  return powershellPicker(title, term::Environ());
}

// Windows keeps a dialog's window on the screen itself.
void keepOnScreen(const std::string&, std::stop_token) {}

// The path comes as base64 so that no console code page can mangle its letters.
std::string dialogReply(std::string_view reply) {
  return decodeBase64(reply);
}

// The folder browser's window carries the system's own title, not ours, so it cannot be told
// apart from another program's; the user is told instead.
bool raiseDialog(const std::string&) {
  return false;
}

}  // namespace trellic
