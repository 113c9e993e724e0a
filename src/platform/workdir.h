#pragma once
// Whether a program can be started in a folder. Windows starts none in a folder whose full path
// is longer than its classic limit (MAX_PATH less the closing backslash and the terminating
// null); other systems have no such limit. Each system has its own file beside this one.
#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"

namespace trellic {

// The most characters that the full path of a program's starting folder may have here (UTF-16
// units, no closing separator); none where there is no such limit.
std::optional<std::size_t> workingFolderLimit();

// The length of `dir` as that limit counts it: its full path in UTF-16 units, without a
// closing separator.
std::size_t workingFolderLength(const std::string& dir);

// Whether a program can be started in `dir`; otherwise an error that says how long its path is
// and how long it may be.
Status startableFolder(const std::string& dir);

// The same for a path of `length` characters where the system allows `most`.
Status folderFits(std::size_t length, std::size_t most);

}  // namespace trellic
