#pragma once
// Turns the window library's events into the record's per-tick input snapshot.
#include <SDL.h>

#include "core/app.h"

namespace trellic {

class inputCollector {
 public:
  // Takes one event of the current tick.
  void event(const SDL_Event& e);
  // The snapshot of the tick that ends now; the press, the wheel and the keys start over for
  // the next.
  input take();

 private:
  input cur_;
};

}  // namespace trellic
