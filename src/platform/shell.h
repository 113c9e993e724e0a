#pragma once
// Handing a file, folder or web address to the desktop's shell.
#include <string>

namespace trellic {

// Opens `path` with the system's default handler on a background task; never reports failure.
void open(const std::string& path);

}  // namespace trellic
