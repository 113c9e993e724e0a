#pragma once
#include <string>

namespace trellic {

// Sets a variable in the process environment, inherited by every child started later.
void setEnvironment(const std::string& name, const std::string& value);

}  // namespace trellic
