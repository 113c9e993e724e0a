// Placeholders until the screenshot mode lands: with no scenes to stage, it ends at once.
#include "core/app.h"

namespace trellic {

void App::shotScene() {
  quitting = true;
}
void App::saveShot(cairo_surface_t*) {}

}  // namespace trellic
