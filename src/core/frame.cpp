// The frame loop's three operations and the header band every screen shares.
#include <cairo.h>

#include <cmath>
#include <memory>

#include "core/app.h"
#include "core/stamps.h"
#include "term/term.h"

namespace trellic {

namespace {

using screenDraw = void (App::*)(drawList&);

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

// Without any other cause a frame is drawn at least this often, so that what the screens read
// from outside the record (whether the game folder is still there) shows within a second.
constexpr std::int64_t kDrawAtLeastEvery = 30;

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

}  // namespace

std::pair<int, int> App::Layout(int ow, int oh, double scale) {
  if (scale != k) drawNeeded = repaintAll = true;
  k = scale;
  return {truncInt(ow * k), truncInt(oh * k)};
}

loop App::Update() {
  ++frame;
  if (in.closeRequested || quitting) {
    std::shared_ptr<term::Proc> setup;
    {
      mutexLock lock(mu);
      setup = proc;
    }
    // Kill takes the process's own lock, so it runs after `mu` is released.
    if (setup) setup->Kill();
    return loop::terminate;
  }
  std::vector<std::function<void()>> queued;
  std::uint64_t newsNow = 0;
  {
    mutexLock lock(mu);
    queued.swap(later);
    newsNow = news;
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
  // Input, actions and background news may change any field; the work screen moves on its
  // own (the sweep, the clock), and the screenshot mode stages and saves by the tick.
  const bool inputMoved = in != lastIn || in.pressed || in.wheelY != 0;
  if (inputMoved || !queued.empty() || newsNow != newsSeen || scr == scrWork || !shots.empty() ||
      frame - drawnFrame >= kDrawAtLeastEvery) {
    drawNeeded = true;
  }
  lastIn = in;
  newsSeen = newsNow;
  return loop::running;
}

void App::record(drawList& dst) {
  // A fresh list: `hits` may still share nothing with it, but the old one stays intact.
  nextHits = std::vector<hit>{};
  hover = false;
  rect(dst, 0, 0, 900, 96, headerBand);
  rect(dst, 0, 92, 900, 4, accent);
  text(dst, m.Title.empty() ? defaultTitle : m.Title, 36, 20, 28, 1, ink);
  text(dst, subtitle, 36, 58, 15, 0, dim);
  text(dst, version, 864 - width(version, 13, 2), 26, 13, 2, dim);
  {
    mutexLock lock(mu);
    if (!newTag.empty()) {
      const std::string label = newTag + " is out: download";
      const double w = width(label, 15, 0) + 32;
      button(dst, 864 - w, 50, w, 30, label, false, true, [this, url = newURL] { sys->open(url); });
    }
    if (games && scr != scrPick && scr != scrWork)
      button(dst, 734, 50, 130, 30, "All games", false, true, [this] { toPicker(); });
    if (screenDraw draw = drawingOf(scr)) (this->*draw)(dst);
  }
  if (!msg.empty()) text(dst, fit(msg, 14, 0, 828), 36, 548, 14, 0, warn);
}

void App::Draw(cairo_surface_t* dst) {
  drawList next;
  record(next);
  const int w = cairo_image_surface_get_width(dst), h = cairo_image_surface_get_height(dst);
  if (repaintAll || w != paintedW || h != paintedH) {
    damage = {{0, 0, w, h}};
    paint(dst, next);
  } else {
    // The surface still holds the last frame: only where the commands differ can it change.
    damage = changedAreas(cmds, next, w, h);
    if (!damage.empty()) paint(dst, next, &damage);
  }
  cmds = std::move(next);
  repaintAll = false;
  paintedW = w;
  paintedH = h;
  drawNeeded = false;
  drawnFrame = frame;

  if (!shots.empty() && frame % 8 == 7 && shotFrame != frame) {
    shotFrame = frame;
    cairo_surface_flush(dst);
    saveShot(dst);
  }
}

}  // namespace trellic
