#include "term/tree_posix.h"

namespace term::sys {

// macOS has no child subreaper; its setup's tree is reached through the process group alone.
void adoptOrphans() {}

void killDescendants(pid_t) {}

}  // namespace term::sys
