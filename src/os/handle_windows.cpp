/*
 * Hands a buffer to WriteFile piece by piece, dropping what each call took.
 */
#include "os/handle_windows.h"

#include "os/error.h"

namespace os {

trellic::Status writeAll(HANDLE h, std::string_view data, std::string_view path) {
  while (!data.empty()) {
    // WriteFile takes a 32-bit count, so 3 GiB goes out in chunks of at most 1 GiB.
    const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!::WriteFile(h, data.data(), chunk, &n, nullptr)) {
      return sysError("write", path, lastError());
    }
    data.remove_prefix(n);
  }
  return {};
}

}  // namespace os
