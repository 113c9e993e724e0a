#include "kit/cairo_start.h"

// Cairo's own set-up of its locks (critical sections), which its DLL entry point runs when
// Cairo is a DLL. Linked statically there is no entry point to run it, and the first font
// lookup waits forever on a lock that was never set up.
extern "C" void _cairo_mutex_initialize(void);

namespace trellic {

void startCairo() { _cairo_mutex_initialize(); }

}  // namespace trellic
