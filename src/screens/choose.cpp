#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "screens/screens.h"

namespace trellic {
namespace {

bool ticked(const std::optional<std::vector<std::string>>& picked, const std::string& id) {
  return picked && std::find(picked->begin(), picked->end(), id) != picked->end();
}

}  // namespace

void App::toggle(const std::string& id) {
  std::vector<std::string>& list = st.Picked ? *st.Picked : st.Picked.emplace();
  if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) {
    list.erase(it);
  } else {
    list.push_back(id);
  }
}

void App::drawChoose(drawList& dst) {
  text(dst, "What to build", 36, 116, 24, 1, ink);
  text(dst,
       "Tick what you want. Each downloads its own toolchain the first time, so fewer is faster.",
       36, 150, 14, 0, dim);

  const point at = layoutPointer(in, k);
  for (size_t i = 0; i < m.Choices.size(); ++i) {
    const choice& c = m.Choices[i];
    const irect r = choiceCard(i);
    const double x = r.x0, y = r.y0;
    color fill = panel;
    if (r.contains(at.x, at.y)) {
      fill = lighten(panel, 12);
      hover = true;
    }
    round(dst, x, y, 266, 56, 8, fill);

    const double bx = x + 14, by = y + 17;
    if (ticked(st.Picked, c.ID)) {
      round(dst, bx, by, 22, 22, 5, accent);
      line(dst, bx + 5, by + 11, bx + 10, by + 16, 2.5, white);
      line(dst, bx + 10, by + 16, bx + 17, by + 6, 2.5, white);
    } else {
      round(dst, bx, by, 22, 22, 5, edge);
    }

    const double labelY = c.Note.empty() ? y + 18 : y + 10;
    text(dst, fit(c.Label, 16, 1, 206), x + 48, labelY, 16, 1, ink);
    if (!c.Note.empty()) text(dst, fit(c.Note, 12, 0, 206), x + 48, y + 32, 12, 0, dim);

    // The whole card toggles, box and text alike.
    nextHits.push_back({r, [this, id = c.ID] { toggle(id); }});
  }

  const size_t n = m.picked(st.Picked.value_or(std::vector<std::string>{})).size();
  button(dst, 36, 518, 160, 40, "Back", false, true, [this] { scr = scrStart; });
  const std::string select = selectLabel(n, m.Choices.size());
  button(dst, 208, 518, 160, 40, select, false, true, [this, all = select == "Select all"] {
    // Stray IDs from another manifest go too; an emptied list is stored as never set.
    st.Picked.reset();
    if (!all) return;
    auto& list = st.Picked.emplace();
    for (const choice& c : m.Choices) list.push_back(c.ID);
  });
  button(dst, 664, 510, 200, 54, buildLabel(n), true, n > 0, [this] { build(); });
}

}  // namespace trellic
