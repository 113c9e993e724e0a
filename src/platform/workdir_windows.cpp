#include <string>

#include "platform/win32.h"
#include "platform/workdir.h"

namespace trellic {

// MAX_PATH counts the terminating null, and the system adds a closing backslash to the
// current folder of a process it starts.
std::optional<std::size_t> workingFolderLimit() {
  return MAX_PATH - 2;
}

std::size_t workingFolderLength(const std::string& dir) {
  auto w = os::toWide(dir);
  if (!w) return dir.size();
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(w->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return w->size();
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full.size();
}

}  // namespace trellic
