#include <stdlib.h>

#include "platform/environment.h"
#include "platform/win32.h"

namespace trellic {

// Children get the process environment block (SetEnvironmentVariableW); getenv and the C
// runtime's own copy would go stale without the second call.
void setEnvironment(const std::string& name, const std::string& value) {
  std::wstring n = widen(name), v = widen(value);
  ::SetEnvironmentVariableW(n.c_str(), v.c_str());
  ::_wputenv_s(n.c_str(), v.c_str());
}

}  // namespace trellic
