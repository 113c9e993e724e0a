#pragma once
// Stand-in fonts where the system has no font service to ask: known font files in the system's
// font folders, in an order of preference.
#include <string>
#include <vector>

#include "kit/font.h"

namespace trellic {

// The files of `names` (matched without regard to case) that exist in `folders`, in the order
// of `names`, each name looked for in the folders in their order.
std::vector<fontFile> fontsIn(const std::vector<std::string>& folders,
                              const std::vector<std::string>& names);

}  // namespace trellic
