#pragma once
// The picker screen: the platform tabs, then the shown projects in three columns, scrolled
// inside a band below the tabs (see grid.h).
#include <functional>
#include <string>
#include <vector>

#include "app/catalog.h"
#include "kit/drawing.h"

namespace trellic {

// What the picker shows: the whole catalog, the tab chosen ("" for all), the projects shown on
// it as indexes into `games`, which of the catalog's projects were built before, and how far
// the list is scrolled (within `pickGrid::scrollLimit`).
struct pickView {
  const std::vector<entry>& games;
  const std::string& plat;
  const std::vector<size_t>& shown;
  const std::vector<bool>& isBuilt;
  double scroll = 0;
};
// What its targets do: a tab shows its platform's projects ("" for all), a project is picked.
struct pickActions {
  std::function<void(const std::string& platform)> tab;
  std::function<void(const entry& e)> pick;
};
// A project's target carries its place among those shown as `listItem`.
void pickScreen(drawing& d, drawList& dst, const pickView& v, const pickActions& on);

}  // namespace trellic
