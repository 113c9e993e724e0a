#pragma once
// The few calls in which Linux and macOS differ when they open terminals, pipes and sockets;
// each system has its own file beside this one. All return -1 with errno set on failure.
#include <string>

namespace term::sys {

// A new pseudo-terminal master that is closed on exec and does not become the launcher's own
// terminal.
int openMaster();

// The path of the terminal device that belongs to `master`, or "" with errno set.
std::string slaveName(int master);

// A pipe whose two ends are closed on exec.
int cloexecPipe(int fds[2]);

// A connected pair of stream sockets, both closed on exec.
int controlPair(int fds[2]);

// Sends the byte `c` on the socket `fd` without waiting, and without a SIGPIPE when the other
// end has gone; failures are ignored.
void sendByte(int fd, char c);

}  // namespace term::sys
