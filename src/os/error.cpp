#include "os/error.h"

namespace os {

trellic::Error sysError(std::string_view op, std::string_view what, int code) {
  std::string text(op);
  if (!what.empty()) text.append(" ").append(what);
  return trellic::Error(text + ": " + errorText(code));
}

}  // namespace os
