#include "host/title.h"

namespace trellic {

// SDL hands the UTF-8 title to this system's window as it is.
void setWindowTitle(SDL_Window* window, const std::string& title) {
  SDL_SetWindowTitle(window, title.c_str());
}

}  // namespace trellic
