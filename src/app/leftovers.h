#pragma once
// What a launcher that was killed leaves behind, swept at the next start.
#include <string>

namespace trellic {

// Deletes the temporary archives ("trellic-<pid>-*.zip" in `tempFolder`) and half-saved state
// files ("<name>.json.tmp-<pid>-*" in `stateFolder`) whose launcher has ended. Files of a
// launcher that still runs, and every other file, are left alone. Failures are silent.
void sweepLeftovers(const std::string& tempFolder, const std::string& stateFolder);

// The same for this user's temporary folder and the folder of the state files.
void sweepLeftovers();

}  // namespace trellic
