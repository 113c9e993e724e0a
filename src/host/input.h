#pragma once
// Turns the window library's events into the record's per-tick input snapshot.
#include <SDL.h>

#include "app/app.h"

namespace trellic {

// Has SDL report the window's close button as a close of the window alone, without the quit
// that it otherwise adds for the last window; a quit then means the system's terminate or
// interrupt signal. Called before the video starts.
void closeIsNotQuit();

class inputCollector {
 public:
  // Takes one event of the current tick.
  void event(const SDL_Event& e);
  // The snapshot of the tick that ends now; the press, the wheel and the keys start over for
  // the next. In a tick with a press the pointer is where the button went down.
  input take();

 private:
  void movePointer(double x, double y);

  input cur_;
  // Where the pointer went last; the snapshot keeps the press position in the tick of a press.
  double latestX_ = 0, latestY_ = 0;
};

}  // namespace trellic
