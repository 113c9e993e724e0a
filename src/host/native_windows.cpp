// windows.h first: SDL's window-system header relies on its definitions.
// clang-format off
#include <windows.h>
// clang-format on
#include <SDL_syswm.h>

#include "host/native.h"

namespace trellic {

void* nativeWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

}  // namespace trellic
