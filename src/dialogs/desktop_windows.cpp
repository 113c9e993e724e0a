#include <windows.h>

#include "dialogs/dialogs.h"
#include "os/wide_windows.h"

namespace trellic {
namespace {

// The program's own file, whose first icon resource is the launcher's icon; "" when the system
// can't tell, which leaves the links the icon of what they start.
std::string programFile() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    // A path that fills the buffer may have been cut short.
    if (n < path.size()) return os::fromWide(std::wstring_view(path.data(), n));
    if (path.size() >= 32768) return "";
    path.resize(path.size() * 2);
  }
}

}  // namespace

// The links are named after the launchers themselves; the project's name is not needed.
Result<shortcutPlaces> makeShortcuts(const std::string&,
                                     const std::vector<std::string>& launchers) {
  const std::string program = programFile();
  const std::string icon = program.empty() ? "" : program + ",0";
  if (Status ran = powershellShortcuts(launchers, icon, term::Environ()).Run(); !ran)
    return ran.error();
  return shortcutPlaces{.menu = false, .desktop = true};
}

}  // namespace trellic
