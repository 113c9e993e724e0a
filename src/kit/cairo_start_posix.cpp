#include "kit/cairo_start.h"

namespace trellic {

// Cairo's locks here are statically initialised: nothing to do.
void startCairo() {}

}  // namespace trellic
