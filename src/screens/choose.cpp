#include <algorithm>
#include <string>
#include <vector>

#include "screens/screens.h"

namespace trellic {
namespace {

bool ticked(const std::optional<std::vector<std::string>>& picked, const std::string& id) {
  return picked && std::find(picked->begin(), picked->end(), id) != picked->end();
}

}  // namespace

void chooseScreen(drawing& d, drawList& dst, const chooseView& v, const chooseActions& on) {
  d.text(dst, "What to build", 36, 116, 24, 1, ink);
  d.text(dst,
         "Tick what you want. Each downloads its own toolchain the first time, so fewer is faster.",
         36, 150, 14, 0, dim);

  const point at = layoutPointer(d.in, d.k);
  for (size_t i = 0; i < v.m.Choices.size(); ++i) {
    const choice& c = v.m.Choices[i];
    const irect r = choiceCard(i);
    const double x = r.x0, y = r.y0;
    const size_t cardAt = dst.size();
    color fill = panel;
    if (r.contains(at.x, at.y)) {
      fill = lighten(panel, 12);
      d.hover = true;
    }
    d.round(dst, x, y, 266, 56, 8, fill);

    const double bx = x + 14, by = y + 17;
    if (ticked(v.picked, c.ID)) {
      d.round(dst, bx, by, 22, 22, 5, d.accent);
      d.line(dst, bx + 5, by + 11, bx + 10, by + 16, 2.5, white);
      d.line(dst, bx + 10, by + 16, bx + 17, by + 6, 2.5, white);
    } else {
      d.round(dst, bx, by, 22, 22, 5, edge);
    }

    const double labelY = c.Note.empty() ? y + 18 : y + 10;
    d.text(dst, d.fit(c.Label, 16, 1, 206), x + 48, labelY, 16, 1, ink);
    if (!c.Note.empty()) d.text(dst, d.fit(c.Note, 12, 0, 206), x + 48, y + 32, 12, 0, dim);

    // The whole card toggles, box and text alike.
    d.nextHits.push_back({.r = r,
                          .fn = [toggle = on.toggle, id = c.ID] { toggle(id); },
                          .kind = role::checkBox,
                          .name = c.Label,
                          .about = c.Note,
                          .checked = ticked(v.picked, c.ID),
                          .at = cardAt});
  }

  const size_t n = v.m.picked(v.picked.value_or(std::vector<std::string>{})).size();
  d.button(dst, 36, 518, 160, 40, "Back", false, true, on.back);
  const std::string select = selectLabel(n, v.m.Choices.size());
  d.button(dst, 208, 518, 160, 40, select, false, true,
           [selectAll = on.selectAll, all = select == "Select all"] { selectAll(all); });
  d.button(dst, 664, 510, 200, 54, buildLabel(n), true, n > 0, on.build);
}

}  // namespace trellic
