// The window host: one SDL window, an input snapshot per tick, Update 30 times a second while
// something moves and only when an event or a due tick asks for it otherwise (see pace.h), and
// Draw straight into the window's own surface, only when Update says something may have
// changed; then only the areas Draw painted are shown. No OpenGL: a software GL would cost
// several times the CPU and ~100 MB for a window that only shows flat shapes and text.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/stamps.h"
#include "host/attention.h"
#include "host/input.h"
#include "host/loop.h"
#include "host/pace.h"
#include "host/scale.h"
#include "host/title.h"
#include "platform/fatal.h"

namespace trellic {

namespace {

constexpr int kLayoutW = 900, kLayoutH = 580;

struct sdlSession {
  sdlSession() = default;
  ~sdlSession() { SDL_Quit(); }
  sdlSession(const sdlSession&) = delete;
  sdlSession& operator=(const sdlSession&) = delete;
};

struct windowDestroy {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct cursorFree {
  void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};
struct rendererDestroy {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct textureDestroy {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct surfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using cairoSurface = std::unique_ptr<cairo_surface_t, surfaceDestroy>;

Error sdlError(const std::string& what) {
  return Error(what + ": " + SDL_GetError());
}

// Cairo's 32-bit formats are native-endian words, as SDL's packed 8888 formats are.
bool cairoFormatOf(Uint32 sdlFormat, cairo_format_t& out) {
  if (sdlFormat == SDL_PIXELFORMAT_ARGB8888) {
    out = CAIRO_FORMAT_ARGB32;
    return true;
  }
  if (sdlFormat == SDL_PIXELFORMAT_RGB888) {
    out = CAIRO_FORMAT_RGB24;
    return true;
  }
  return false;
}

// Where a frame is drawn and how it reaches the screen.
class presenter {
 public:
  virtual ~presenter() = default;
  // The surface to draw the next frame into, or an error.
  virtual Result<cairo_surface_t*> begin() = 0;
  // Whether the surface of the last begin() is new: its pixels are not the last frame's.
  virtual bool fresh() const = 0;
  // Shows the device-pixel areas `changed` of the surface, or all of it.
  virtual Status end(const std::vector<irect>& changed, bool all) = 0;
};

// Cairo draws into the window surface's own pixels; presenting is one copy to the display.
class surfacePresenter final : public presenter {
 public:
  explicit surfacePresenter(SDL_Window* w) : window_(w) {}

  Result<cairo_surface_t*> begin() override {
    surface_ = SDL_GetWindowSurface(window_);  // valid until the window's size changes
    if (!surface_) return sdlError("window surface");
    cairo_format_t fmt;
    if (!cairoFormatOf(surface_->format->format, fmt))
      return Error("window surface: pixel format " +
                   std::string(SDL_GetPixelFormatName(surface_->format->format)));
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return sdlError("window surface");
    fresh_ = !image_ || pixels_ != surface_->pixels || w_ != surface_->w || h_ != surface_->h;
    if (fresh_) {
      pixels_ = surface_->pixels;
      w_ = surface_->w;
      h_ = surface_->h;
      image_.reset(cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels_), fmt,
                                                       w_, h_, surface_->pitch));
    }
    return image_.get();
  }

  bool fresh() const override { return fresh_; }

  Status end(const std::vector<irect>& changed, bool all) override {
    cairo_surface_flush(image_.get());
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (all) {
      if (SDL_UpdateWindowSurface(window_) != 0) return sdlError("presenting the window");
      return {};
    }
    if (changed.empty()) return {};
    rects_.clear();
    for (const irect& r : changed) rects_.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) != 0)
      return sdlError("presenting the window");
    return {};
  }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  cairoSurface image_;
  void* pixels_ = nullptr;
  int w_ = 0, h_ = 0;
  bool fresh_ = true;
  std::vector<SDL_Rect> rects_;
};

// For windows whose pixels Cairo cannot address directly: draw into an image of our own and
// stream it through a texture.
class texturePresenter final : public presenter {
 public:
  explicit texturePresenter(SDL_Window* w) : window_(w) {}

  Result<cairo_surface_t*> begin() override {
    if (!renderer_) {
      // The software renderer converts into the window's own surface; a GPU one is the last
      // resort for its memory cost.
      renderer_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE));
      if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_, -1, 0));
      if (!renderer_) return sdlError("renderer");
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    fresh_ = !texture_ || w != w_ || h != h_;
    if (fresh_) {
      w_ = w;
      h_ = h;
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, w, h));
      if (!texture_) return sdlError("texture");
      image_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    }
    return image_.get();
  }

  bool fresh() const override { return fresh_; }

  // The whole image goes up whenever anything changed: this path is the rare fallback.
  Status end(const std::vector<irect>& changed, bool all) override {
    if (!all && changed.empty()) return {};
    cairo_surface_flush(image_.get());
    if (SDL_UpdateTexture(texture_.get(), nullptr, cairo_image_surface_get_data(image_.get()),
                          cairo_image_surface_get_stride(image_.get())) != 0 ||
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr) != 0)
      return sdlError("presenting the window");
    SDL_RenderPresent(renderer_.get());
    return {};
  }

 private:
  SDL_Window* window_;
  std::unique_ptr<SDL_Renderer, rendererDestroy> renderer_;
  std::unique_ptr<SDL_Texture, textureDestroy> texture_;
  cairoSurface image_;
  int w_ = 0, h_ = 0;
  bool fresh_ = true;
};

std::unique_ptr<presenter> presenterFor(SDL_Window* w) {
  cairo_format_t fmt;
  if (cairoFormatOf(SDL_GetWindowPixelFormat(w), fmt)) return std::make_unique<surfacePresenter>(w);
  return std::make_unique<texturePresenter>(w);
}

// SDL falls back to a driver that shows nothing when there is no display; only a driver asked
// for by name may be one of those.
Status startVideo() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdlError("no display to open the window on");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((!asked || !*asked) && (driver == "offscreen" || driver == "dummy"))
    return Error("no display to open the window on (set SDL_VIDEODRIVER=dummy to run without one)");
  return {};
}

class cursors {
 public:
  cursors()
      : arrow_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)),
        hand_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)) {}

  void show(bool hand) {
    if (hand == hand_shown_) return;
    hand_shown_ = hand;
    if (SDL_Cursor* c = hand ? hand_.get() : arrow_.get()) SDL_SetCursor(c);
  }

 private:
  std::unique_ptr<SDL_Cursor, cursorFree> arrow_, hand_;
  bool hand_shown_ = false;
};

// Keeps the window at the layout's size in device pixels as the scale changes.
void fitWindow(App& app, SDL_Window* w) {
  const auto [dw, dh] = app.Layout(kLayoutW, kLayoutH, deviceScale(w));
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  if (cw != dw || ch != dh) SDL_SetWindowSize(w, dw, dh);
}

// Whether the window system lost what the window showed (uncovered, resized): the surface
// still holds the picture, so it is shown again whole.
bool losesPicture(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// Draws when Update asks for it, or when the surface is new, and shows the areas Draw
// painted; `uncovered` shows the whole surface.
Status showFrame(App& app, presenter& out, bool uncovered) {
  if (!app.drawNeeded && !uncovered) return {};
  auto dst = out.begin();
  if (!dst) return dst.error();
  if (out.fresh()) app.repaintAll = app.drawNeeded = true;
  std::vector<irect> changed;
  if (app.drawNeeded) {
    guarded([&] { app.Draw(*dst); });
    changed = app.damage;
  }
  return out.end(changed, uncovered);
}

// The window library's event type that wakes the loop from another thread.
Uint32 wakeType = SDL_FIRSTEVENT;

void postWake() {
  SDL_Event e{};
  e.type = wakeType;
  SDL_PushEvent(&e);
}

// Whether the video driver waits for events in the system and wakes for a posted one. With any
// other the loop ticks on: SDL would wait there by polling every millisecond.
bool waitsForEvents() {
  const char* d = SDL_GetCurrentVideoDriver();
  const std::string_view name = d ? d : "";
  return name == "x11" || name == "wayland" || name == "windows" || name == "cocoa";
}

using clock = tickPace::clock;

// Waits for the next event until `deadline`, or for as long as it takes; true with the event in
// `e`. Never returns without one before the deadline, so that the ticks counted on waking are
// all there.
bool waitEvent(SDL_Event& e, std::optional<clock::time_point> deadline) {
  if (!deadline) {
    if (SDL_WaitEvent(&e) == 1) return true;
    deadline = clock::now() + tickPace::tick;  // the queue failed: tick rather than spin
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now()).count();
  const bool got = left > 0 ? SDL_WaitEventTimeout(
                                  &e, static_cast<int>(std::min<std::int64_t>(left, INT_MAX))) == 1
                            : SDL_PollEvent(&e) == 1;
  if (!got) std::this_thread::sleep_until(*deadline);
  return got;
}

// Takes the waker back when the loop ends, whichever way.
struct wakerSet {
  App& app;
  explicit wakerSet(App& a, void (*wake)()) : app(a) { app.waker = wake; }
  ~wakerSet() { app.waker = nullptr; }
  wakerSet(const wakerSet&) = delete;
  wakerSet& operator=(const wakerSet&) = delete;
};

}  // namespace

Status runLoop(App& app, SDL_Window* window, const loopHooks& hooks) {
  auto out = presenterFor(window);
  cursors pointer;
  inputCollector collector;
  std::string shownTitle;
  const bool canSleep = waitsForEvents();
  if (canSleep && wakeType == SDL_FIRSTEVENT) {
    const Uint32 t = SDL_RegisterEvents(1);
    if (t != static_cast<Uint32>(-1)) wakeType = t;
  }
  const bool sleeps = canSleep && wakeType != SDL_FIRSTEVENT;
  wakerSet waker(app, sleeps ? &postWake : nullptr);
  tickPace pace(clock::now());
  bool shown = false;
  for (;;) {
    bool uncovered = false;
    auto take = [&](const SDL_Event& e) {
      collector.event(e);
      uncovered = uncovered || losesPicture(e);
    };
    const std::int64_t wait = sleeps ? app.ticksUntilDue() : 1;
    std::int64_t passed = 1;
    if (wait > 1) {
      if (hooks.sleeping) hooks.sleeping();
      SDL_Event e;
      if (waitEvent(e, pace.due(wait))) take(e);
      // At most one Update a tick: input that comes in a run waits for the next tick.
      std::this_thread::sleep_until(pace.next());
      passed = pace.wake(clock::now());
    } else {
      std::this_thread::sleep_until(pace.next());
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) take(e);
    app.in = collector.take();
    app.in.focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    fitWindow(app, window);
    app.frame += passed - 1;  // Update counts the tick it runs in
    loop verdict = loop::running;
    guarded([&] { verdict = app.Update(); });
    if (verdict == loop::terminate) return {};
    pointer.show(app.handCursor);
    if (app.title != shownTitle) {
      shownTitle = app.title;
      setWindowTitle(window, shownTitle);
    }
    askAttention(app, window);
    if (auto st = showFrame(app, *out, uncovered); !st) return st;
    if (!shown) {
      shown = true;
      if (hooks.shown) hooks.shown();
    }
    pace.ticked(clock::now());
  }
}

int runWindow(App& app, const std::function<void()>& shown) {
  if (!app.games) app.title = app.m.Title + " \u2014 trellic installer " + version;

  if (auto st = startVideo(); !st) {
    SDL_Quit();
    fatal(st.error());
  }
  sdlSession session;
  std::unique_ptr<SDL_Window, windowDestroy> window(
      SDL_CreateWindow(app.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kLayoutW,
                       kLayoutH, SDL_WINDOW_HIDDEN));
  if (!window) fatal(sdlError("opening the window"));
  setWindowTitle(window.get(), app.title);
  fitWindow(app, window.get());
  SDL_SetWindowPosition(window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window.get());

  if (auto st = runLoop(app, window.get(), {.shown = shown, .sleeping = {}}); !st)
    fatal(st.error());
  return 0;
}

}  // namespace trellic
