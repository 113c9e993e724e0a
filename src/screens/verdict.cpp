/*
 * Draws the two screens that follow a build: one offers the launchers to play, the other shows why
 * the build stopped and the end of its output. The play buttons and the scroll limit both take
 * their grid from `playGridFor`, so the rows drawn and the range of the scroll agree. Clicks are
 * not handled here; callbacks are handed over with the buttons and may run later.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "screens/screens.h"

namespace trellic {

namespace {

void playButtons(drawing& d, drawList& dst, const doneView& v, const doneActions& on) {
  const playGrid grid = playGridFor(v.launchers.size());
  // The scroll may be fractional, but rows are drawn whole: 1.4 starts at row 1, 1.5 at row 2.
  // Clamping first keeps an outdated scroll from starting past the last full view.
  const auto firstRow =
      static_cast<size_t>(std::round(clampPlayScroll(v.playScroll, v.launchers.size())));

  // `order` holds indices into `v.launchers`; `place` is the position on screen and, as
  // `listItem`, the button's number in the list.
  const std::vector<size_t> order = playOrder(v.launchers, v.title);
  for (size_t place = 0; place < order.size(); ++place) {
    const std::string& p = v.launchers[order[place]];
    // Captures copies of the callback and the launcher, since the stored target can outlive this
    // call and `v`.
    auto playIt = [play = on.play, p] { play(p); };
    const size_t row = place / grid.columns;
    if (row < firstRow || row >= firstRow + grid.rowsShown) {
      // Out of view: no area to click, but Tab still reaches it, which scrolls it into view.
      d.nextHits.push_back({.r = irect{},
                            .fn = std::move(playIt),
                            .listItem = static_cast<int>(place),
                            .name = playLabel(p),
                            .at = dst.size()});
      continue;
    }
    const double x = grid.x(place % grid.columns);
    const double y = playTop + playStep * static_cast<double>(row - firstRow);
    // Remembered because `button` may add no target; without the check below, `back()` could be
    // another button's entry and take this name.
    const size_t targets = d.nextHits.size();
    d.button(dst, x, y, grid.buttonW, playHeight, d.fit(playLabel(p), 18, 1, grid.buttonW - 24),
             true, true, std::move(playIt));
    if (d.nextHits.size() > targets) {
      d.nextHits.back().listItem = static_cast<int>(place);
      d.nextHits.back().name = playLabel(p);  // whole, where the label may be shortened
    }
  }

  if (grid.rows > grid.rowsShown) {
    // The last row shown has no gap after it, so three rows give two steps plus one button height.
    // With 3 of 6 rows shown from row 3, the thumb is half the band long and starts halfway down,
    // ending at the band's end.
    const double band = playStep * static_cast<double>(grid.rowsShown - 1) + playHeight;
    const double share = static_cast<double>(grid.rowsShown) / static_cast<double>(grid.rows);
    const double at = static_cast<double>(firstRow) / static_cast<double>(grid.rows);
    d.round(dst, 600, playTop, 4, band, 2, panel);
    d.round(dst, 600, playTop + band * at, 4, band * share, 2, edge);
  }
}

}  // namespace

double clampPlayScroll(double scroll, size_t buttons) {
  const playGrid grid = playGridFor(buttons);
  // `std::clamp` needs an upper bound of at least zero, so the grid must not show more rows than
  // it has.
  return std::clamp(scroll, 0.0, static_cast<double>(grid.rows - grid.rowsShown));
}

void doneScreen(drawing& d, drawList& dst, const doneView& v, const doneActions& on) {
  d.text(dst, "Ready to play", 36, 120, 24, 1, ink);
  d.text(dst, d.fit("Built in " + v.folder, 14, 0, 828), 36, 156, 14, 0, dim);

  playButtons(d, dst, v, on);

  d.button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true, on.desktop);
  d.button(dst, 614, 250, 250, 42, "Open the build folder", false, true, on.openFolder);
  d.button(dst, 614, 304, 250, 42, rebuildLabel(v.built, v.revision), false, true, on.rebuild);
  d.text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}

void failScreen(drawing& d, drawList& dst, const failView& v, const failActions& on) {
  d.text(dst, "The build stopped", 36, 120, 24, 1, bad);
  const std::vector<std::string> why = d.wrap(v.reason, 16, 0, 828);
  for (size_t j = 0; j < why.size(); ++j) {
    d.text(dst, why[j], 36, 160 + 24 * static_cast<double>(j), 16, 0, ink);
  }

  // A longer reason moves the panel's top, while its bottom stays at 506, 12 above the buttons.
  const double top = panelTop(why.size());
  d.round(dst, 36, top, 828, 506 - top, 8, paneFill);
  const std::vector<std::string_view> tail = logTail(v.lines);
  for (size_t i = 0; i < tail.size(); ++i) {
    const double y = top + 12 + 16.5 * static_cast<double>(i);
    // With `top` at 200, row 16 is drawn at 476 and row 17, at 492.5, ends the loop.
    if (y >= 490) break;
    d.text(dst, d.fit(tail[i], 12, 2, 796), 52, y, 12, 2, dim);
  }

  d.button(dst, 36, 518, 160, 40, "Back", false, true, on.back);
  d.button(dst, 208, 518, 160, 40, "Open the log", false, v.hasLog, on.openLog);
  d.button(dst, 664, 518, 200, 40, "Try again", true, true, on.tryAgain);
}

}  // namespace trellic
