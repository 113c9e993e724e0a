#pragma once
// Keeping a child's whole process tree within reach, in the ways each system offers. Linux and
// macOS each have their own file beside this one.
#include <sys/types.h>

namespace term::sys {

// Called in the forked child before it becomes the setup: where the system can, the child
// adopts its orphaned descendants (a child subreaper), so that nothing it starts, however
// it leaves its process group or session, drops out of its tree while it runs. Only a raw
// system call: it runs between fork and exec.
void adoptOrphans();

// Stops every descendant of `root` at once where the system can list them, `root` itself
// included: all are frozen first, so none can start another meanwhile, then killed. `root`
// must not have been reaped yet. What the process group alone reaches is the caller's.
void killDescendants(pid_t root);

}  // namespace term::sys
