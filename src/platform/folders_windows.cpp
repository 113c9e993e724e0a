#include <vector>

#include "os/env.h"
#include "platform/folders.h"
#include "platform/win32.h"

namespace trellic {

Result<std::string> configDir() {
  std::string dir = os::environmentValue("AppData");
  if (dir.empty()) return Error("%AppData% is not defined");
  return dir;
}

Result<std::string> homeDir() {
  std::string dir = os::environmentValue("USERPROFILE");
  if (dir.empty()) return Error("%userprofile% is not defined");
  return dir;
}

std::string tempDir() {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return "C:\\Windows\\Temp";
  std::wstring dir(buf, n);
  // "C:\Temp\" names the same folder as "C:\Temp"; only a drive root keeps its backslash.
  if (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
  return os::fromWide(dir);
}

std::vector<std::string> extraSteamRoots() {
  return {};
}

}  // namespace trellic
