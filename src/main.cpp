#include <cstdio>
#include <cstdlib>

#include "app/startup.h"

int main(int argc, char** argv) {
  int status = trellic::runLauncher(argc, argv);
  // Background tasks are abandoned, not waited for: ending here, without the static
  // destructors, keeps a task that is still running from meeting torn-down objects.
  std::fflush(nullptr);
  std::_Exit(status);
}
