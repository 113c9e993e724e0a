#pragma once
// The picker's grid: the shown projects in three columns of buttons, scrolled inside a band
// below the platform tabs. Drawing, the arrow keys, typing and the wheel all go by these
// measures, so what the keys reveal is what the drawing shows.
#include <algorithm>
#include <cstddef>

namespace trellic::pickGrid {

// The band in layout units: from below the tabs to above the message line.
inline constexpr int viewTop = 158, viewBottom = 540, viewHeight = viewBottom - viewTop;
inline constexpr int columns = 3;
// A row of buttons 32 high every 38, a column every 280; one wheel notch scrolls one row.
inline constexpr double rowStep = 38, rowHeight = 32, columnStep = 280;

// The top of the row of the project at `place`, from the top of the unscrolled list.
inline double rowTop(size_t place) {
  return rowStep * static_cast<double>(place / columns);
}

// How far the list can scroll for `shown` projects; 0 when they all fit.
inline double scrollLimit(size_t shown) {
  const double rows = static_cast<double>((shown + columns - 1) / columns);
  return std::max(0.0, rows * rowStep - 6 - viewHeight);
}

// The scroll that shows the project at `place` whole, moving as little as it can.
inline double reveal(double scroll, size_t place) {
  const double top = rowTop(place);
  if (top < scroll) return top;
  if (top + rowHeight > scroll + viewHeight) return top + rowHeight - viewHeight;
  return scroll;
}

}  // namespace trellic::pickGrid
