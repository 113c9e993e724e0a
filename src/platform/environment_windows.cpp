#include <stdlib.h>

#include "platform/environment.h"
#include "platform/win32.h"

namespace trellic {

// Children get the process environment block (SetEnvironmentVariableW); getenv reads the C
// runtime's own copy, which would go stale without the second call.
void setEnvironment(const std::string& name, const std::string& value) {
  auto n = os::toWide(name);
  auto v = os::toWide(value);
  if (!n || !v || n->empty()) return;
  ::SetEnvironmentVariableW(n->c_str(), v->c_str());
  ::_wputenv_s(n->c_str(), v->c_str());
}

}  // namespace trellic
