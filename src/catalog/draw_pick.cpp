// The picker: platform tabs, then the shown projects in three columns, scrolled inside a band
// below the tabs, with a scroll bar when they do not fit.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "catalog/grid.h"

namespace trellic {

using pickGrid::columnStep, pickGrid::viewBottom, pickGrid::viewHeight, pickGrid::viewTop;

namespace {

// Everything drawn between the constructor and the destructor lands only inside the band;
// click areas are cut to it too, so a half-hidden button reacts only where it is seen.
class viewport {
 public:
  viewport(App& app, drawList& dst) : app_(app), dst_(dst) {
    app.clipTo(dst, 0, viewTop, 900, viewHeight);
    app.clip = {0, viewTop, 900, viewBottom};
  }
  ~viewport() {
    app_.clip = {};
    app_.unclip(dst_);
  }
  viewport(const viewport&) = delete;
  viewport& operator=(const viewport&) = delete;

 private:
  App& app_;
  drawList& dst_;
};

}  // namespace

void App::drawPick(drawList& dst) {
  const std::vector<entry> none;
  const std::vector<entry>& list = games ? *games : none;

  std::vector<std::string> tabs{""};
  for (auto& p : platforms(list)) tabs.push_back(std::move(p));
  double x = 36;
  for (const std::string& value : tabs) {
    const std::string label = value.empty() ? "All games" : value;
    const double w = width(label, 15, 0) + 28;
    const size_t targets = nextHits.size();
    button(dst, x, 110, w, 32, label, value == plat, true, [this, value] {
      plat = value;
      scroll = 0;
    });
    if (nextHits.size() > targets) {
      nextHits.back().kind = role::tab;
      nextHits.back().checked = value == plat;
    }
    x += w + 8;
  }

  const std::vector<size_t> shown = shownGames();
  const double over = pickGrid::scrollLimit(shown.size());
  scroll = std::max(0.0, std::min(scroll, over));

  {
    viewport band(*this, dst);
    // The project the keys went to is focused where its target lands, and nowhere when it is
    // out of view.
    if (listFocus >= 0 && focusScreen == scr) focus = -1;
    for (size_t n = 0; n < shown.size(); ++n) {
      const entry& e = list[shown[n]];
      const double ex = 36 + columnStep * static_cast<double>(n % pickGrid::columns);
      const double ey = viewTop + pickGrid::rowTop(n) - scroll;
      const size_t targets = nextHits.size();
      button(dst, ex, ey, 268, 32, fit(e.Title, 15, 0, 228), false, true, [this, e] { pick(e); });
      if (nextHits.size() > targets) {
        nextHits.back().listItem = static_cast<int>(n);
        nextHits.back().kind = role::listItem;
        nextHits.back().name = e.Title;  // whole, where the label may be shortened
        // The dot of a project built before, in words.
        if (shown[n] < isBuilt.size() && isBuilt[shown[n]]) nextHits.back().about = "Built";
        if (static_cast<int>(n) == listFocus && focusScreen == scr)
          focus = static_cast<int>(targets);
      }
      if (shown[n] < isBuilt.size() && isBuilt[shown[n]]) dot(dst, ex + 14, ey + 16, good);
    }
  }

  if (over > 0) {
    const double whole = over + viewHeight;
    round(dst, 872, viewTop + viewHeight * scroll / whole, 4, viewHeight * viewHeight / whole, 2,
          edge);
  }
}

}  // namespace trellic
