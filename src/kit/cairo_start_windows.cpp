#include <cairo.h>

#include "kit/cairo_start.h"

namespace trellic {

// Cairo's locks on Windows are critical sections that must be set up before use. A Cairo DLL
// does that in its entry point; linked statically there is no entry point, and the first font
// lookup waits forever on a lock that was never set up. Making a surface runs the same set-up
// (and works the same with a Cairo DLL).
void startCairo() {
  cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
}

}  // namespace trellic
