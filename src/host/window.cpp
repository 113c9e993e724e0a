// The window host: one SDL window, an input snapshot per tick, Update 30 times a second while
// something moves and only when an event or a due tick asks for it otherwise (see pace.h), and
// Draw straight into the window's own surface, only when Update says something may have
// changed; then only the areas Draw painted are shown. No OpenGL where the window system gives
// a surface (X11, Windows): a software GL would cost several times the CPU and ~100 MB for a
// window that only shows flat shapes and text. Wayland gives none, and a texture is shown there.
//
// The picture has the layout's size at the scale; a window that the window manager makes larger
// (maximised, fullscreen) shows it centred, with the background colour around it.
#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "a11y/link.h"
#include "app/app.h"
#include "base/stamps.h"
#include "host/attention.h"
#include "host/icon.h"
#include "host/input.h"
#include "host/loop.h"
#include "host/native.h"
#include "host/pace.h"
#include "host/scale.h"
#include "host/taskbar.h"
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
struct contextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

Error sdlError(const std::string& what) {
  const char* why = SDL_GetError();
  return Error(what + ": " + (why && *why ? why : "the window system gave no reason"));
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
    SDL_ClearError();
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
    SDL_ClearError();
    if (!renderer_) {
      // The software renderer converts into the window's own surface; a GPU one is the last
      // resort for its memory cost.
      renderer_.reset(SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE));
      if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_, -1, 0));
      if (!renderer_) return sdlError("renderer");
    }
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0) return sdlError("renderer");
    fresh_ = !texture_ || w != w_ || h != h_;
    if (fresh_) {
      w_ = w;
      h_ = h;
      // Opaque like the image, so that nothing is blended with what the texture covers.
      texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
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

// The window's own surface while the window system gives one that Cairo can draw into; from the
// first time it does not, a texture. When neither can be had, both causes are told.
class anyPresenter final : public presenter {
 public:
  explicit anyPresenter(SDL_Window* w) : surface_(w), texture_(w) {
    cairo_format_t fmt;
    if (!cairoFormatOf(SDL_GetWindowPixelFormat(w), fmt)) {
      noSurface_ = "window surface: pixel format " +
                   std::string(SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(w)));
    }
  }

  Result<cairo_surface_t*> begin() override {
    if (noSurface_.empty()) {
      auto drawn = surface_.begin();
      if (drawn) return drawn;
      noSurface_ = drawn.error().text();
    }
    auto drawn = texture_.begin();
    if (!drawn) return Error(noSurface_ + "; " + drawn.error().text());
    return drawn;
  }

  bool fresh() const override { return onSurface() ? surface_.fresh() : texture_.fresh(); }

  Status end(const std::vector<irect>& changed, bool all) override {
    return onSurface() ? surface_.end(changed, all) : texture_.end(changed, all);
  }

 private:
  bool onSurface() const { return noSurface_.empty(); }

  surfacePresenter surface_;
  texturePresenter texture_;
  std::string noSurface_;  // why the surface cannot be had; empty while it can
};

// The layout's picture on the window's pixels: Draw paints into a view of the window's image at
// the picture's place; around it a larger window shows the background colour.
class framing {
 public:
  // The view for a picture of `w` by `h` pixels on `whole`; `moved` tells that it is a new one,
  // so the whole window must be painted and shown again.
  cairo_surface_t* view(cairo_surface_t* whole, int w, int h, bool& moved) {
    const int sw = cairo_image_surface_get_width(whole), sh = cairo_image_surface_get_height(whole);
    const spot at = centred(sw, sh, w, h);
    const int vw = std::min(w, sw), vh = std::min(h, sh);
    unsigned char* data = cairo_image_surface_get_data(whole);
    moved = !view_ || data != data_ || at != at_ || vw != w_ || vh != h_ || sw != sw_ || sh != sh_;
    if (!moved) return view_.get();
    data_ = data;
    at_ = at;
    w_ = vw;
    h_ = vh;
    sw_ = sw;
    sh_ = sh;
    fill(whole);
    const int stride = cairo_image_surface_get_stride(whole);
    view_.reset(cairo_image_surface_create_for_data(
        data + static_cast<std::ptrdiff_t>(at.y) * stride + static_cast<std::ptrdiff_t>(at.x) * 4,
        cairo_image_surface_get_format(whole), vw, vh, stride));
    return view_.get();
  }

  spot at() const { return at_; }

 private:
  static void fill(cairo_surface_t* whole) {
    const std::unique_ptr<cairo_t, contextDestroy> cr(cairo_create(whole));
    cairo_set_source_rgba(cr.get(), bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, 1);
    cairo_paint(cr.get());
    cairo_surface_flush(whole);
  }

  cairoSurface view_;
  unsigned char* data_ = nullptr;
  spot at_;
  int w_ = 0, h_ = 0, sw_ = 0, sh_ = 0;
};

constexpr const char* noDisplay = "no display to open the window on";
// What a user without a display can do: a window that nobody sees would never end.
constexpr const char* noDisplayAdvice =
    "Start the launcher from your desktop session, or, to picture its screens without a "
    "display, run it with -shots and a folder.";

// SDL falls back to a driver that shows nothing when there is no display; only a driver asked
// for by name may be one of those.
Status startVideo() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // Update may answer the window's close button by asking first; a signal ends at once.
  closeIsNotQuit();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return Error(std::string(noDisplay) + " (" + SDL_GetError() + "). " + noDisplayAdvice);
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((!asked || !*asked) && (driver == "offscreen" || driver == "dummy"))
    return Error(std::string(noDisplay) + ". " + noDisplayAdvice);
  return {};
}

// The two pointer shapes, each made when it is first shown: the window starts with the arrow,
// and making a shape loads the cursor font from the X server, which the first frame need not
// wait for.
class cursors {
 public:
  void show(bool hand) {
    if (hand == hand_shown_) return;
    hand_shown_ = hand;
    auto& c = hand ? hand_ : arrow_;
    if (!c)
      c.reset(SDL_CreateSystemCursor(hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW));
    if (c) SDL_SetCursor(c.get());
  }

 private:
  std::unique_ptr<SDL_Cursor, cursorFree> arrow_, hand_;
  bool hand_shown_ = false;
};

// The room a window may take on its display, in device pixels: the usable area (without the
// panels) less the window's frame; none when the system does not tell.
std::pair<int, int> roomFor(SDL_Window* w, double ratio) {
  const int display = SDL_GetWindowDisplayIndex(w);
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return {0, 0};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  return {static_cast<int>((usable.w - left - right) * ratio),
          static_cast<int>((usable.h - top - bottom) * ratio)};
}

// The picture's size in device pixels, and the window size last asked for.
struct windowFit {
  int pictureW = kLayoutW, pictureH = kLayoutH;
  int askedW = 0, askedH = 0;
};

// Sizes the picture by the display's scale, or smaller where the window would not fit the
// screen, and asks for a window of that size when it changes. A window that the window manager
// made larger (maximised, fullscreen) keeps its size: the picture is centred on it.
void fitWindow(App& app, SDL_Window* w, windowFit& fit) {
  const double ratio = pixelsPerPoint(w);
  const auto [roomW, roomH] = roomFor(w, ratio);
  const double k = fittingScale(deviceScale(w), kLayoutW, kLayoutH, roomW, roomH);
  std::tie(fit.pictureW, fit.pictureH) = app.Layout(kLayoutW, kLayoutH, k);
  const int ww = static_cast<int>(std::ceil(fit.pictureW / ratio));
  const int wh = static_cast<int>(std::ceil(fit.pictureH / ratio));
  if (ww == fit.askedW && wh == fit.askedH) return;
  constexpr Uint32 managed =
      SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_GetWindowFlags(w) & managed) return;
  fit.askedW = ww;
  fit.askedH = wh;
  int cw = 0, ch = 0;
  SDL_GetWindowSize(w, &cw, &ch);
  if (cw != ww || ch != wh) SDL_SetWindowSize(w, ww, wh);
}

// This tick's input with the pointer in the picture's device pixels.
input inPicture(input in, double ratio, spot at) {
  in.px = in.px * ratio - at.x;
  in.py = in.py * ratio - at.y;
  return in;
}

// Whether the window system lost what the window showed (uncovered, resized): the surface
// still holds the picture, so it is shown again whole.
bool losesPicture(const SDL_Event& e) {
  return e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// Draws when Update asks for it, or when the surface is new, and shows the areas Draw
// painted; `uncovered` shows the whole surface.
Status showFrame(App& app, presenter& out, framing& frame, const windowFit& fit, bool uncovered) {
  if (!app.drawNeeded && !uncovered) return {};
  auto whole = out.begin();
  if (!whole) return whole.error();
  bool moved = false;
  cairo_surface_t* dst = frame.view(*whole, fit.pictureW, fit.pictureH, moved);
  if (out.fresh() || moved) {
    app.repaintAll = app.drawNeeded = true;
    uncovered = true;
  }
  std::vector<irect> changed;
  if (app.drawNeeded) {
    guarded([&] { app.Draw(dst); });
    const spot at = frame.at();
    for (irect r : app.damage)
      changed.push_back({r.x0 + at.x, r.y0 + at.y, r.x1 + at.x, r.y1 + at.y});
  }
  return out.end(changed, uncovered);
}

// Where the picture lies on the screen, for readers that ask where an element is.
screenPlace placeOf(SDL_Window* window, spot at) {
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window, &wx, &wy);
  const double ratio = pixelsPerPoint(window);
  return {.x = wx + at.x / ratio, .y = wy + at.y / ratio, .perPixel = 1 / ratio};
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

Status runFitted(App& app, SDL_Window* window, windowFit& fit, const loopHooks& hooks) {
  anyPresenter out(window);
  framing frame;
  cursors pointer;
  taskbarButton button(window);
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
  // Started with the loop, so that readers act on a window whose loop runs.
  const std::unique_ptr<readerLink> readers = linkReaders(app, nativeWindow(window));
  bool shown = false;
  for (;;) {
    bool uncovered = false;
    bool events = false;
    auto take = [&](const SDL_Event& e) {
      collector.event(e);
      uncovered = uncovered || losesPicture(e);
      events = true;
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
    // Asking for the display's usable area waits on the window system: a sleeping loop that
    // woke only because a tick was due (the one-second checks) leaves the fit as it was. A new
    // scale or display comes with an event; a panel that comes or goes is seen at the next one.
    if (wait <= 1 || events) fitWindow(app, window, fit);
    app.in = inPicture(collector.take(), pixelsPerPoint(window), frame.at());
    app.in.focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    app.frame += passed - 1;  // Update counts the tick it runs in
    loop verdict = loop::running;
    guarded([&] { verdict = app.Update(); });
    if (verdict == loop::terminate) return {};
    pointer.show(app.handCursor);
    const buildProgress progress = app.progress();
    if (std::string title = titleWith(app.title, progress); title != shownTitle) {
      shownTitle = std::move(title);
      setWindowTitle(window, shownTitle);
    }
    button.show(progress);
    askAttention(app, window);
    if (auto st = showFrame(app, out, frame, fit, uncovered); !st) return st;
    if (readers) readers->frameDone(app, placeOf(window, frame.at()));
    if (!shown) {
      shown = true;
      if (hooks.shown) hooks.shown();
    }
    pace.ticked(clock::now());
  }
}

}  // namespace

Status runLoop(App& app, SDL_Window* window, const loopHooks& hooks) {
  windowFit fit;
  fitWindow(app, window, fit);
  return runFitted(app, window, fit, hooks);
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
                       kLayoutH, SDL_WINDOW_HIDDEN | densityFlags()));
  if (!window) fatal(sdlError("opening the window"));
  setWindowTitle(window.get(), app.title);
  setWindowIcon(window.get());
  windowFit fit;
  fitWindow(app, window.get(), fit);
  SDL_SetWindowPosition(window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window.get());

  if (auto st = runFitted(app, window.get(), fit, {.shown = shown, .sleeping = {}}); !st)
    fatal(st.error());
  return 0;
}

}  // namespace trellic
