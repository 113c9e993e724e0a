// Preloaded into an SDL program (LD_PRELOAD) by the bench scripts, it watches the frames the
// program presents: SDL_UpdateWindowSurface, SDL_UpdateWindowSurfaceRects and SDL_RenderPresent
// pass through it to SDL's own.
//   FIRST_FRAME_T0=<CLOCK_MONOTONIC in ns at exec> FIRST_FRAME_OUT=<file>: writes the
//     milliseconds from exec to the end of the first present into the file;
//   FIRST_FRAME_EXIT=1: and ends the program right there;
//   FIRST_FRAME_COUNT=<file>: keeps the number of frames presented so far in the file.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long long nowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void writeText(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!pwrite(fd, text.data(), text.size(), 0);
  close(fd);
}

void presented() {
  static long long frames = 0;
  if (++frames == 1) {
    const long long now = nowNs();
    const char* t0 = std::getenv("FIRST_FRAME_T0");
    const char* out = std::getenv("FIRST_FRAME_OUT");
    if (t0 && out) {
      char ms[32];
      std::snprintf(ms, sizeof ms, "%.3f\n", static_cast<double>(now - std::atoll(t0)) / 1e6);
      writeText(out, ms);
    }
    if (std::getenv("FIRST_FRAME_EXIT")) _exit(0);
  }
  static const int countFd = [] {
    const char* path = std::getenv("FIRST_FRAME_COUNT");
    return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }();
  if (countFd >= 0) {
    const std::string n = std::to_string(frames) + "\n";
    (void)!pwrite(countFd, n.data(), n.size(), 0);
  }
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* w) {
  static const auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int r = next(w);
  presented();
  return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int n) {
  static const auto next =
      real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int r = next(w, rects, n);
  presented();
  return r;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  next(renderer);
  presented();
}
