// Placeholder until the sources and the terminal host land.
#include "core/app.h"

namespace trellic {

std::int64_t App::runBuild(job&, std::FILE*) {
  setReason("Building is not available yet.");
  return -1;
}

}  // namespace trellic

#include "term/term.h"

void term::Proc::Kill() {}
