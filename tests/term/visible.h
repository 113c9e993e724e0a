#pragma once
#include <string>
#include <string_view>

namespace term_test {

// Shows control bytes and bytes above 0x7F readably in failure messages.
inline std::string visible(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1b) {
      out += "<ESC>";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace term_test
