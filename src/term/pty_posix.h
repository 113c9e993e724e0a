#pragma once
// The few calls in which Linux and macOS differ when they open terminals and pipes; each
// system has its own file beside this one. All return -1 with errno set on failure.
#include <string>

namespace term::sys {

// A new pseudo-terminal master that is closed on exec and does not become the launcher's own
// terminal.
int openMaster();

// The path of the terminal device that belongs to `master`, or "" with errno set.
std::string slaveName(int master);

// A pipe whose two ends are closed on exec.
int cloexecPipe(int fds[2]);

}  // namespace term::sys
