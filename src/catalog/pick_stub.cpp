// Placeholder until the picker's screen lands.
#include "core/app.h"

namespace trellic {

void App::drawPick(cairo_t*) {}

}  // namespace trellic
