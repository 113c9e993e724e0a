// The yardstick for the launcher's idle cost: a bare SDL window of the launcher's size at a
// given scale that does nothing but clear its surface and present it 30 times a second, the
// way the launcher's window host presents (the window surface, no OpenGL).
//   bare_window [scale]
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       static_cast<int>(900 * scale), static_cast<int>(580 * scale), 0);
  if (!window) return 1;
  const auto tick = std::chrono::nanoseconds(1'000'000'000 / 30);
  auto next = std::chrono::steady_clock::now();
  for (bool running = true; running;) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s) return 1;
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 16, 19, 26));
    SDL_UpdateWindowSurface(window);
    next += tick;
    std::this_thread::sleep_until(next);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
