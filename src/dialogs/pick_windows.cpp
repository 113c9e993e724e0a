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

}  // namespace trellic
