#include "host/taskbar.h"

namespace trellic {

// These desktops have no common progress on a window's button; the title tells it.
struct taskbarButton::system {};

taskbarButton::taskbarButton(SDL_Window*) {}
taskbarButton::~taskbarButton() = default;

void taskbarButton::show(const buildProgress& p) {
  shown_ = taskbarStateOf(p);
}

}  // namespace trellic
