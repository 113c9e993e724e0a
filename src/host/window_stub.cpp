// Placeholder until the window host lands: the record is built and the program ends.
#include "core/app.h"

namespace trellic {

int runWindow(App&) { return 0; }

}  // namespace trellic
