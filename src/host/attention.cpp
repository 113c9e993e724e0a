/*
 * Clears the record's request before flashing, so one request flashes once.
 */
#include "host/attention.h"

namespace trellic {

void askAttention(App& app, SDL_Window* window) {
  if (!app.attention) return;
  app.attention = false;
  SDL_FlashWindow(window, SDL_FLASH_UNTIL_FOCUSED);
}

}  // namespace trellic
