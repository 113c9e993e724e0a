// SDL shows the window's icon in the Dock, where it is drawn large.
#include "host/icon.h"

namespace trellic {

void setWindowIcon(SDL_Window* window) {
  const auto pictures = iconPictures();
  if (!pictures.empty()) (void)setSdlWindowIcon(window, pictures.back());
}

}  // namespace trellic
