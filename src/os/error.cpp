/*
 * Builds the error text for a failed call. sysError hands `what` to errorText too, so it can also
 * fill a placeholder in the system's message.
 */
#include "os/error.h"

namespace os {

trellic::Error sysError(std::string_view op, std::string_view what, int code) {
  std::string text(op);
  if (!what.empty()) text.append(" ").append(what);
  return trellic::Error(text + ": " + errorText(code, what));
}

std::string withSubject(std::string_view text, std::string_view subject) {
  const std::string_view name = subject.empty() ? std::string_view("the file") : subject;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t mark = text.find("%1", at);
    if (mark == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, mark - at)).append(name);
    // Goes on after the mark in `text`, so a "%1" inside the subject is not replaced again.
    at = mark + 2;
  }
  return out;
}

}  // namespace os
