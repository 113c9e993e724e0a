// The window is laid out in points and the system scales it; one device pixel per layout unit.
#include "host/scale.h"

namespace trellic {

double deviceScale(SDL_Window*) {
  return 1.0;
}

Uint32 densityFlags() {
  return 0;
}

}  // namespace trellic
