// The frame loop's three operations and the header band every screen shares.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app.h"
#include "base/stamps.h"
#include "base/utf8.h"
#include "catalog/grid.h"
#include "screens/screens.h"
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

// Without any other cause a screen that reads something from outside the record is drawn at
// least this often, so that a change there shows within a second.
constexpr std::int64_t kDrawAtLeastEvery = 30;

// The screens that read something from outside the record: the start screen tests whether the
// game folder is still there.
bool readsOutside(screen s) {
  return s == scrStart;
}

int truncInt(double v) {
  return static_cast<int>(std::trunc(v));
}

// Where the message line goes: across the window at 548, or, on a screen whose bottom row of
// buttons starts at the left margin, in the gap of that row between its left-hand buttons and
// the one on the right, so that it never covers a button.
struct messageArea {
  double x = 36, w = 828;
  bool inRow = false;
};

messageArea messageAreaOf(screen s) {
  switch (s) {
    case scrChoose:
    case scrFail:
      return {380, 272, true};  // the second button ends at 368, the right one starts at 664
    case scrWork:
      return {208, 484, true};  // "Show details" ends at 196, "Cancel" starts at 704
    default:
      return {};
  }
}

// A message in a row's gap takes up to three lines, centred on the row (y 518 to 558).
constexpr size_t messageRowLines = 3;
constexpr double messageLineStep = 19;

using measure = std::function<double(const std::string&)>;

// The number of code points at the head of `r` that fit `w`: at least one, so a line always
// takes something.
size_t fittingHead(const std::u32string& r, double w, const measure& width) {
  size_t lo = 1, hi = r.size();
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(fromRunes(r.substr(0, mid))) <= w) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

// `s` in lines no wider than `w`, broken at blanks, and inside a word too long for a line (a
// path, most often), so that the whole of it shows as long as there are lines enough.
std::vector<std::string> messageRows(const std::string& s, double w, const measure& width) {
  std::vector<std::string> rows;
  std::string current;
  size_t from = 0;
  while (from < s.size()) {
    size_t blank = s.find(' ', from);
    if (blank == std::string::npos) blank = s.size();
    const std::string word = s.substr(from, blank - from);
    from = blank + 1;
    if (word.empty()) continue;
    const std::string longer = current.empty() ? word : current + " " + word;
    if (width(longer) <= w) {
      current = longer;
      continue;
    }
    if (!current.empty() && width(word) <= w) {
      rows.push_back(current);
      current = word;
      continue;
    }
    std::u32string rest = toRunes(longer);
    while (width(fromRunes(rest)) > w) {
      const size_t head = fittingHead(rest, w, width);
      rows.push_back(fromRunes(rest.substr(0, head)));
      rest.erase(0, head);
      if (!rest.empty() && rest.front() == U' ') rest.erase(0, 1);
    }
    current = fromRunes(rest);
  }
  if (!current.empty() || rows.empty()) rows.push_back(current);
  return rows;
}

}  // namespace

std::pair<int, int> App::Layout(int ow, int oh, double scale) {
  if (scale != k) drawNeeded = repaintAll = true;
  k = scale;
  return {truncInt(ow * k), truncInt(oh * k)};
}

void App::act(const std::function<void()>& fn) {
  const screen was = scr;
  const std::string said = msg;
  fn();
  if (scr != was && msg == said) msg.clear();
}

void App::drawMessage(drawList& dst) {
  if (msg.empty()) return;
  const color tone = msg == msgGood ? good : warn;
  const messageArea area = messageAreaOf(scr);
  nextNotes.push_back({.k = readerNote::status,
                       .name = msg,
                       .r = {static_cast<int>(area.x), area.inRow ? 509 : 548,
                             static_cast<int>(area.x + area.w), area.inRow ? 558 : 566},
                       .at = dst.size()});
  if (!area.inRow) {
    text(dst, fit(msg, 14, 0, area.w), area.x, 548, 14, 0, tone);
    return;
  }
  std::vector<std::string> rows =
      messageRows(msg, area.w, [this](const std::string& t) { return width(t, 14, 0); });
  if (rows.size() > messageRowLines) {
    std::string rest = rows[messageRowLines - 1];
    for (size_t i = messageRowLines; i < rows.size(); ++i) rest += " " + rows[i];
    rows.resize(messageRowLines);
    rows.back() = rest;
  }
  const double top = 538 - messageLineStep * static_cast<double>(rows.size()) / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    text(dst, fit(rows[i], 14, 0, area.w), area.x, top + messageLineStep * static_cast<double>(i),
         14, 0, tone);
  }
}

std::string titleWith(const std::string& title, const buildProgress& p) {
  if (!p.running) return title;
  if (p.steps <= 0) return p.stepText.empty() ? title : p.stepText + " \u00B7 " + title;
  const std::int64_t done = std::clamp<std::int64_t>(p.step - 1, 0, p.steps);
  return std::to_string(done * 100 / p.steps) + "% \u00B7 " + title;
}

buildProgress App::progress() {
  mutexLock lock(mu);
  if (!running || cancelled) return {};
  return {.running = true, .step = step, .steps = steps, .stepText = stepText};
}

bool App::click() {
  if (!in.pressed) return false;
  const screen was = scr;
  // A click hides the focus ring again, and focuses what it hits.
  showRing = false;
  const point at = layoutPointer(in, k);
  for (size_t i = 0; i < hits.size(); ++i) {
    const hit& h = hits[i];
    if (h.r.contains(at.x, at.y)) {
      focus = static_cast<int>(i);
      listFocus = h.listItem;
      auto fn = h.fn;
      if (fn) act(fn);
      break;
    }
  }
  return scr != was;
}

bool App::closeNow() {
  if (in.quit || quitting) return true;
  if (closeAskedAt && frame - *closeAskedAt >= closeAgainTicks) {
    closeAskedAt.reset();
    if (msg == closeAgainText) msg.clear();
  }
  if (!in.closeRequested) return false;
  bool building = false;
  {
    mutexLock lock(mu);
    building = running && !cancelled;
  }
  if (!building || closeAskedAt) return true;
  // A stray click on the window's close button must not throw away a long build.
  closeAskedAt = frame;
  msg = closeAgainText;
  return false;
}

loop App::Update() {
  ++frame;
  if (closeNow()) {
    std::shared_ptr<term::Proc> setup;
    std::function<void()> stopDownloads;
    {
      mutexLock lock(mu);
      setup = proc;
      stopDownloads = stop;
      // The run ends as a stop by the player, in its log too.
      if (running) cancelled = true;
    }
    // A download in progress stops too, so its temporary archive goes with it.
    if (stopDownloads) stopDownloads();
    // Kill takes the process's own lock, so it runs after `mu` is released.
    if (setup) setup->Kill();
    dropStaged();
    return loop::terminate;
  }
  std::vector<std::function<void()>> queued;
  std::uint64_t newsNow = 0;
  // Cleared before the queue is taken, so that whatever comes after asks for a wake-up again.
  wakeAsked = false;
  {
    mutexLock lock(mu);
    queued.swap(later);
    newsNow = news;
  }
  for (auto& fn : queued) act(fn);
  if (!shots.empty()) shotScene();
  if (scr == scrPick) scroll -= in.wheelY * pickGrid::rowStep;
  if (scr == scrDone) playScroll -= in.wheelY;  // one row of Play buttons a notch
  if (scr == scrWork && details && in.wheelY != 0) {
    scrollDetails(static_cast<int>(std::lround(in.wheelY * wheelRows)));
  }
  hits = nextHits;
  // Keys and the press act in the order they came; once one of them moves to another screen,
  // the rest of the tick's input was aimed at the old one and is dropped.
  const size_t keysFirst =
      in.pressed ? std::min(in.keysBeforePress, in.keys.size()) : in.keys.size();
  if (!keys(0, keysFirst) && !click()) keys(keysFirst, in.keys.size());
  handCursor = hover;
  // Input, actions and background news may change any field; the work screen moves on its
  // own (the sweep, the clock), and the screenshot mode stages and saves by the tick.
  const bool inputMoved = in != lastIn || in.pressed || in.wheelY != 0 || !in.keys.empty();
  if (inputMoved || !queued.empty() || newsNow != newsSeen || scr == scrWork || !shots.empty() ||
      (readsOutside(scr) && frame - drawnFrame >= kDrawAtLeastEvery)) {
    drawNeeded = true;
  }
  lastIn = in;
  newsSeen = newsNow;
  return loop::running;
}

std::int64_t App::ticksUntilDue() const {
  // A tick whose Draw changed something is followed by one more: the pointer's shape follows
  // the targets of the last Draw, and changes tend to come in runs. The end asked for by an
  // action comes with the next Update.
  const bool changed = drawnFrame == frame && !damage.empty();
  if (scr == scrWork || !shots.empty() || quitting || drawNeeded || changed || hover != handCursor)
    return 1;
  // A close that was only asked about lapses on time, and its words go with it.
  const std::int64_t lapse =
      closeAskedAt ? std::max<std::int64_t>(1, *closeAskedAt + closeAgainTicks - frame) : noTickDue;
  if (readsOutside(scr))
    return std::min(lapse, std::max<std::int64_t>(1, drawnFrame + kDrawAtLeastEvery - frame));
  return lapse;
}

void App::record(drawList& dst) {
  // A fresh list: `hits` may still share nothing with it, but the old one stays intact.
  nextHits = std::vector<hit>{};
  nextNotes.clear();
  hover = false;
  rect(dst, 0, 0, 900, 96, headerBand);
  rect(dst, 0, 92, 900, 4, accent);
  text(dst, m.Title.empty() ? defaultTitle : m.Title, 36, 20, 28, 1, ink);
  text(dst, subtitle, 36, 58, 15, 0, dim);
  text(dst, version, 864 - width(version, 13, 2), 26, 13, 2, dim);
  {
    mutexLock lock(mu);
    if (!newTag.empty()) {
      // As wide as the tag needs, but never over the subtitle beside it: a longer tag is cut.
      const std::string tail = " is out: download";
      const double widest = 864 - 36 - width(subtitle, 15, 0) - 24;
      std::string label = newTag + tail;
      if (width(label, 15, 0) + 32 > widest) {
        label = fit(newTag, 15, 0, widest - 32 - width(tail, 15, 0)) + tail;
      }
      const double w = std::min(widest, width(label, 15, 0) + 32);
      button(dst, 864 - w, 50, w, 30, label, false, true,
             [this, url = newURL] { openOrTell(url); });
    }
    if (games && scr != scrPick && scr != scrWork)
      button(dst, 734, 50, 130, 30, "All games", false, true, [this] { toPicker(); });
    if (screenDraw draw = drawingOf(scr)) (this->*draw)(dst);
  }
  drawFocus(dst);
  drawMessage(dst);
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

  if (!shots.empty() && savingTick(frame) && shotFrame != frame) {
    shotFrame = frame;
    cairo_surface_flush(dst);
    saveShot(dst);
  }
}

}  // namespace trellic
