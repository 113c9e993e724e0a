// Where the picture goes on the window and at what scale: portable arithmetic, and the window's
// pixels per point as SDL tells them.
#include <algorithm>

#include "host/scale.h"

namespace trellic {

namespace {

// Below this the text is too small to read anyway: a screen that small gets a window that is
// cut rather than one nobody can read.
constexpr double kSmallestScale = 0.5;

}  // namespace

double fittingScale(double wanted, int layoutW, int layoutH, int roomW, int roomH) {
  if (roomW <= 0 || roomH <= 0 || layoutW <= 0 || layoutH <= 0) return wanted;
  const double most =
      std::min(static_cast<double>(roomW) / layoutW, static_cast<double>(roomH) / layoutH);
  if (wanted <= most) return wanted;
  return std::max(most, std::min(wanted, kSmallestScale));
}

spot centred(int surfaceW, int surfaceH, int pictureW, int pictureH) {
  return {std::max(0, (surfaceW - pictureW) / 2), std::max(0, (surfaceH - pictureH) / 2)};
}

double pixelsPerPoint(SDL_Window* window) {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GetWindowSizeInPixels(window, &pw, &ph);
  if (w <= 0 || pw <= 0) return 1.0;
  return static_cast<double>(pw) / w;
}

}  // namespace trellic
