// The picker: platform tabs, then the shown projects in three columns, scrolled inside a band
// below the tabs, with a scroll bar when they do not fit.
#include <algorithm>
#include <cmath>

#include "catalog/grid.h"
#include "catalog/picker.h"

namespace trellic {

using pickGrid::columnStep, pickGrid::viewBottom, pickGrid::viewHeight, pickGrid::viewTop;

namespace {

// Everything drawn between the constructor and the destructor lands only inside the band;
// click areas are cut to it too, so a half-hidden button reacts only where it is seen.
class viewport {
 public:
  viewport(drawing& d, drawList& dst) : d_(d), dst_(dst) {
    d.clipTo(dst, 0, viewTop, 900, viewHeight);
    d.clip = {0, viewTop, 900, viewBottom};
  }
  ~viewport() {
    d_.clip = {};
    d_.unclip(dst_);
  }
  viewport(const viewport&) = delete;
  viewport& operator=(const viewport&) = delete;

 private:
  drawing& d_;
  drawList& dst_;
};

void tabs(drawing& d, drawList& dst, const pickView& v, const pickActions& on) {
  std::vector<std::string> values{""};
  for (auto& p : platforms(v.games)) values.push_back(std::move(p));
  double x = 36;
  for (const std::string& value : values) {
    const std::string label = value.empty() ? "All games" : value;
    const double w = d.width(label, 15, 0) + 28;
    const size_t targets = d.nextHits.size();
    d.button(dst, x, 110, w, 32, label, value == v.plat, true,
             [tab = on.tab, value] { tab(value); });
    if (d.nextHits.size() > targets) {
      d.nextHits.back().kind = role::tab;
      d.nextHits.back().checked = value == v.plat;
    }
    x += w + 8;
  }
}

bool builtBefore(const pickView& v, size_t n) {
  return v.shown[n] < v.isBuilt.size() && v.isBuilt[v.shown[n]];
}

}  // namespace

void pickScreen(drawing& d, drawList& dst, const pickView& v, const pickActions& on) {
  tabs(d, dst, v, on);
  {
    viewport band(d, dst);
    for (size_t n = 0; n < v.shown.size(); ++n) {
      const entry& e = v.games[v.shown[n]];
      const double ex = 36 + columnStep * static_cast<double>(n % pickGrid::columns);
      const double ey = viewTop + pickGrid::rowTop(n) - v.scroll;
      const size_t targets = d.nextHits.size();
      d.button(dst, ex, ey, 268, 32, d.fit(e.Title, 15, 0, 228), false, true,
               [pick = on.pick, e] { pick(e); });
      if (d.nextHits.size() > targets) {
        d.nextHits.back().listItem = static_cast<int>(n);
        d.nextHits.back().kind = role::listItem;
        d.nextHits.back().name = e.Title;  // whole, where the label may be shortened
        // The dot of a project built before, in words.
        if (builtBefore(v, n)) d.nextHits.back().about = "Built";
      }
      if (builtBefore(v, n)) d.dot(dst, ex + 14, ey + 16, good);
    }
  }

  const double over = pickGrid::scrollLimit(v.shown.size());
  if (over > 0) {
    const double whole = over + viewHeight;
    d.round(dst, 872, viewTop + viewHeight * v.scroll / whole, 4, viewHeight * viewHeight / whole,
            2, edge);
  }
}

}  // namespace trellic
