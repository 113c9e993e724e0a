#pragma once
// Shared by the Windows-only files of the platform: the wide form of a file path. Every path
// and text in the program is UTF-8; the wide forms exist only at the boundary to the system's
// "W" functions. The handle owner, the error texts and the UTF-16 conversion come from the
// system layer beneath.
#include <windows.h>

#include <string>

#include "base/result.h"
#include "os/error.h"
#include "os/handle_windows.h"
#include "os/wide_windows.h"

namespace trellic {

// The wide form of a file path for the file functions: a path too long for their plain form
// becomes the full path behind "\\?\" (folded to backslashes, "." and ".." resolved), which
// lifts the limit of MAX_PATH characters. A NUL in the path is the error "<op> <path>: <the
// system's text for an invalid parameter>".
Result<std::wstring> widePath(const std::string& op, const std::string& path);

}  // namespace trellic
