/*
 * Runs an Xvfb process for as long as a test holds the object. The constructor spawns the server
 * with the write end of a pipe, waits until the server has written its display number there, and
 * can then publish a DPI on the root window. The destructor terminates the child and reaps it.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "support/xserver.h"

// Xlib's macros (None, Status) would clash with names above: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace testing_support {

xServer::xServer(int width, int height, int dpi) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The child inherits the write end under the same number, so the number can be passed as text.
  const std::string fd = std::to_string(fds[1]);
  const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset keeps the root's properties when the last client goes.
  const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                        size.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
  const bool started =
      posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  // Reading stops at the newline or at end of file. End of file can arrive because the parent has
  // closed its own write end above; otherwise a server that died early would leave this loop
  // waiting.
  std::string number;
  char c;
  while (started && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  // A failed spawn leaves the pid unspecified, and -1 makes the destructor skip it.
  if (!started) pid_ = -1;
  if (number.empty()) return;
  display_ = ":" + number;
  if (dpi <= 0) return;
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return;
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XCloseDisplay(d);
}

xServer::~xServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace testing_support
