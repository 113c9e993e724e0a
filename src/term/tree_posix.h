#pragma once
// Keeping a child's whole process tree within reach, in the ways each system offers. Linux and
// macOS each have their own file beside this one.
//
// Everything here runs in the setup's guard or in the setup between fork and exec: processes
// forked from a launcher with threads, where only async-signal-safe calls are allowed. So these
// are raw system calls on memory of their own, never the heap.
#include <sys/types.h>

namespace term::sys {

// Makes the calling process adopt its orphaned descendants where the system can (a child
// subreaper), so that nothing below it, however it leaves its process group or session, drops
// out of its tree while it runs.
void adoptOrphans();

// Makes the calling process end (SIGKILL) when its parent does, where the system can; false
// when the parent, `parent`, has already gone.
bool endWithParent(pid_t parent);

// Stops every descendant of the calling process at once where the system can list them: all
// are frozen first, so none can start another meanwhile, then killed. The caller itself stays.
void killDescendants();

// Closes every descriptor of the calling process but the `n` in `keep` and the three standard
// ones.
void closeAllBut(const int* keep, int n);

}  // namespace term::sys
