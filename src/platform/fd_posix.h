#pragma once
// Helpers for the POSIX file code of several units.
#include <string>
#include <string_view>

#include "core/result.h"

namespace trellic {

// Writes all of `data` to the descriptor, going on after interrupted or short writes.
Status writeAll(int fd, std::string_view data, const std::string& path);

}  // namespace trellic
