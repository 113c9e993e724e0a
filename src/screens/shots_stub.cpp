// Placeholders until the screenshot mode lands.
#include "core/app.h"

namespace trellic {

void App::shotScene() {}
void App::saveShot(cairo_surface_t*) {}

}  // namespace trellic
