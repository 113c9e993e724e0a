/*
 * Takes errno and its text from the C library and trims that text to the common wording.
 */
#include <errno.h>

#include <cctype>
#include <system_error>

#include "os/error.h"

namespace os {

// Call it right after the failure, before another call can overwrite errno.
int lastError() {
  return errno;
}

// The C library's texts name no file.
std::string errorText(int code, std::string_view) {
  std::string text = std::generic_category().message(code);
  while (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace os
