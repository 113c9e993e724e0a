// The frame loop's three operations, the header band every screen shares, and the UI queue.
#include <cairo.h>

#include <cmath>
#include <memory>

#include "core/app.h"
#include "core/stamps.h"
#include "platform/shell.h"
#include "term/term.h"

namespace trellic {

namespace {

using screenDraw = void (App::*)(cairo_t*);

// Indexed by `screen`.
constexpr screenDraw screenTable[] = {&App::drawStart, &App::drawWork,   &App::drawDone,
                                      &App::drawFail,  &App::drawChoose, &App::drawPick};

// The drawing function of `s`, or none for a value that names no screen. The member pointer
// is taken out of the table before the call: g++ 12's bounds check of a call straight through
// an indexed table, inside a scope with a lock, reads a stale index and stops the program.
screenDraw drawingOf(screen s) {
  if (s < 0 || s >= static_cast<int>(std::size(screenTable))) return nullptr;
  return screenTable[s];
}

constexpr color headerBand = {11, 14, 20, 255};
constexpr const char* defaultTitle = "plenwick trellics";
constexpr const char* subtitle = "Rebuilt for your computer from your own copy of the game.";

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

struct cairoDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

std::pair<int, int> App::Layout(int ow, int oh, double scale) {
  k = scale;
  return {truncInt(ow * k), truncInt(oh * k)};
}

loop App::Update() {
  ++frame;
  if (in.closeRequested || quitting) {
    std::shared_ptr<term::Proc> setup;
    {
      std::lock_guard lock(mu);
      setup = proc;
    }
    // Kill takes the process's own lock, so it runs after `mu` is released.
    if (setup) setup->Kill();
    dropStaged();
    return loop::terminate;
  }
  std::vector<std::function<void()>> queued;
  {
    std::lock_guard lock(mu);
    queued.swap(later);
  }
  for (auto& fn : queued) fn();
  if (!shots.empty()) shotScene();
  if (scr == scrPick) scroll -= in.wheelY * 38;
  hits = nextHits;
  if (in.pressed) {
    const int x = truncInt(truncInt(in.px) / k);
    const int y = truncInt(truncInt(in.py) / k);
    for (const hit& h : hits) {
      if (h.r.contains(x, y)) {
        auto fn = h.fn;
        if (fn) fn();
        break;
      }
    }
  }
  handCursor = hover;
  return loop::running;
}

void App::Draw(cairo_surface_t* dst) {
  // A fresh list: `hits` may still share nothing with it, but the old one stays intact.
  nextHits = std::vector<hit>{};
  hover = false;
  std::unique_ptr<cairo_t, cairoDestroy> owner(cairo_create(dst));
  cairo_t* cr = owner.get();
  cairo_set_source_rgba(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, 1);
  cairo_paint(cr);

  rect(cr, 0, 0, 900, 96, headerBand);
  rect(cr, 0, 92, 900, 4, accent);
  text(cr, m.Title.empty() ? defaultTitle : m.Title, 36, 20, 28, 1, ink);
  text(cr, subtitle, 36, 58, 15, 0, dim);
  text(cr, version, 864 - width(version, 13, 2), 26, 13, 2, dim);
  {
    std::lock_guard lock(mu);
    if (!newTag.empty()) {
      const std::string label = newTag + " is out: download";
      const double w = width(label, 15, 0) + 32;
      button(cr, 864 - w, 50, w, 30, label, false, true, [url = newURL] { open(url); });
    }
    if (games && scr != scrPick && scr != scrWork)
      button(cr, 734, 50, 130, 30, "All games", false, true, [this] { toPicker(); });
    if (screenDraw draw = drawingOf(scr)) (this->*draw)(cr);
  }
  if (!msg.empty()) text(cr, fit(msg, 14, 0, 828), 36, 548, 14, 0, warn);
  owner.reset();

  if (!shots.empty() && frame % 8 == 7 && shotFrame != frame) {
    shotFrame = frame;
    cairo_surface_flush(dst);
    saveShot(dst);
  }
}

}  // namespace trellic
