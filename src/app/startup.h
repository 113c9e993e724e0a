#pragma once

namespace trellic {

// The whole program: options, the "start" entry, the record, an optional build at once, the
// release check, the window and its frame loop. Returns the process's exit status.
int runLauncher(int argc, char** argv);

}  // namespace trellic
