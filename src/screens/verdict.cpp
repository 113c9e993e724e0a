#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/stamps.h"
#include "screens/screens.h"

namespace trellic {

void App::revealPlay(size_t place) {
  const playGrid grid = playGridFor(launchers.size());
  const auto row = static_cast<double>(place / grid.columns);
  const double first = std::round(std::clamp(playScroll, 0.0, row));
  const auto shown = static_cast<double>(grid.rowsShown);
  playScroll = row >= first + shown ? row - shown + 1 : first;
}

void App::drawPlayButtons(drawList& dst) {
  const playGrid grid = playGridFor(launchers.size());
  playScroll = std::clamp(playScroll, 0.0, static_cast<double>(grid.rows - grid.rowsShown));
  const auto firstRow = static_cast<size_t>(std::round(playScroll));

  const std::vector<size_t> order = playOrder(launchers, m.Title);
  for (size_t place = 0; place < order.size(); ++place) {
    const std::string& p = launchers[order[place]];
    auto playIt = [this, p] { play(p); };
    const size_t row = place / grid.columns;
    if (row < firstRow || row >= firstRow + grid.rowsShown) {
      // Out of view: no area to click, but Tab still reaches it, which scrolls it into view.
      nextHits.push_back({.r = irect{},
                          .fn = std::move(playIt),
                          .listItem = static_cast<int>(place),
                          .name = playLabel(p),
                          .at = dst.size()});
      continue;
    }
    const double x = grid.x(place % grid.columns);
    const double y = playTop + playStep * static_cast<double>(row - firstRow);
    const size_t targets = nextHits.size();
    button(dst, x, y, grid.buttonW, playHeight, fit(playLabel(p), 18, 1, grid.buttonW - 24), true,
           true, std::move(playIt));
    if (nextHits.size() > targets) {
      nextHits.back().listItem = static_cast<int>(place);
      nextHits.back().name = playLabel(p);  // whole, where the label may be shortened
    }
  }

  if (grid.rows > grid.rowsShown) {
    const double band = playStep * static_cast<double>(grid.rowsShown - 1) + playHeight;
    const double share = static_cast<double>(grid.rowsShown) / static_cast<double>(grid.rows);
    const double at = static_cast<double>(firstRow) / static_cast<double>(grid.rows);
    round(dst, 600, playTop, 4, band, 2, panel);
    round(dst, 600, playTop + band * at, 4, band * share, 2, edge);
  }
}

void App::drawDone(drawList& dst) {
  const std::string folder = repoDir();
  text(dst, "Ready to play", 36, 120, 24, 1, ink);
  text(dst, fit("Built in " + folder, 14, 0, 828), 36, 156, 14, 0, dim);

  drawPlayButtons(dst);

  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true,
         [this] { desktop(); });
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true,
         [this, folder] { openOrTell(folder); });
  button(dst, 614, 304, 250, 42, rebuildLabel(st.Built, commit), false, true,
         [this] { scr = scrStart; });
  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}

void failScreen(drawing& d, drawList& dst, const failView& v, const failActions& on) {
  d.text(dst, "The build stopped", 36, 120, 24, 1, bad);
  const std::vector<std::string> why = d.wrap(v.reason, 16, 0, 828);
  for (size_t j = 0; j < why.size(); ++j) {
    d.text(dst, why[j], 36, 160 + 24 * static_cast<double>(j), 16, 0, ink);
  }

  const double top = panelTop(why.size());
  d.round(dst, 36, top, 828, 506 - top, 8, paneFill);
  const std::vector<std::string_view> tail = logTail(v.lines);
  for (size_t i = 0; i < tail.size(); ++i) {
    const double y = top + 12 + 16.5 * static_cast<double>(i);
    if (y >= 490) break;
    d.text(dst, d.fit(tail[i], 12, 2, 796), 52, y, 12, 2, dim);
  }

  d.button(dst, 36, 518, 160, 40, "Back", false, true, on.back);
  d.button(dst, 208, 518, 160, 40, "Open the log", false, v.hasLog, on.openLog);
  d.button(dst, 664, 518, 200, 40, "Try again", true, true, on.tryAgain);
}

}  // namespace trellic
