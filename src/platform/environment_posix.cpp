/*
 * Sets the variable through setenv, whose 1 replaces an existing value.
 */
#include <stdlib.h>

#include "platform/environment.h"

namespace trellic {

void setEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace trellic
