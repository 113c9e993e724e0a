#pragma once
// The room left on a disk, each system asked its own way.
#include <cstdint>
#include <string>

#include "base/result.h"

namespace trellic {

// The bytes the current user may still write on the file system that holds `path`, or, while
// `path` does not exist yet, its nearest existing parent (quotas and reserved blocks counted
// as the system counts them for this user).
Result<std::uint64_t> freeSpace(const std::string& path);

// A size for messages: "512 bytes", "1.2 KB", "5.0 GB" (powers of 1000, one decimal).
std::string sizeText(std::uint64_t bytes);

}  // namespace trellic
