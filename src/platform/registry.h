#pragma once
#include <string>

namespace trellic {

// The text of a registry value named "HKLM\key\path\value" or "HKCU\...", or "" when it
// cannot be read for any reason (only REG_SZ and REG_EXPAND_SZ, unexpanded). Systems without
// a registry always answer "".
std::string regValue(const std::string& p);

}  // namespace trellic
