#pragma once
// Handing a folder, a file or a web address to the desktop, which opens it with the user's
// default handler.
#include <string>

#include "base/result.h"

namespace trellic {

// Opens `p` with the desktop's default handler, `dir` (may be empty) as the working folder.
// Returns once the handler has been started, without waiting for the opened program; an
// error when the opener is missing or refuses.
Status shellOpen(const std::string& p, const std::string& dir);

}  // namespace trellic
