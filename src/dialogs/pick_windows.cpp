#include "dialogs/dialogs.h"

namespace trellic {

term::Cmd folderDialog(const std::string& title) {
  return powershellPicker(title, term::Environ());
}

// The path comes as base64 so that no console code page can mangle its letters.
std::string dialogReply(std::string_view reply) {
  return decodeBase64(reply);
}

}  // namespace trellic
