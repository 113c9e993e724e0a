/*
 * Answers null for every window without asking SDL for a handle.
 */
#include "host/native.h"

namespace trellic {

void* nativeWindow(SDL_Window*) {
  return nullptr;
}

}  // namespace trellic
