#include <optional>
#include <string>

#include "screens/screens.h"

namespace trellic {

void workScreen(drawing& d, drawList& dst, const workView& v, const workActions& on) {
  d.text(dst, "Building your trellic", 36, 120, 24, 1, ink);
  d.text(dst, d.fit(workStepLine(v.step, v.steps, v.stepText, v.fetching), 16, 0, 828), 36, 162, 16,
         0, ink);

  const double fill = 828 * barFraction(v.step, v.steps);
  const band b = sweep(fill, v.frame);
  d.nextNotes.push_back({.k = readerNote::progress,
                         .name = "Build progress",
                         .r = {36, 196, 864, 210},
                         .value = barFraction(v.step, v.steps),
                         .at = dst.size()});
  d.round(dst, 36, 196, 828, 14, 7, panel);
  d.round(dst, 36, 196, fill, 14, 7, d.accent);
  d.round(dst, 36 + b.x, 196, b.w, 14, 7, lighten(d.accent, 50));

  d.text(dst, elapsedLine(v.elapsed, v.quiet), 36, 222, 14, 0, dim);

  if (v.details) {
    d.round(dst, 36, 256, 828, 250, 8, paneFill);
    // Scrolled back, the pane stands still while the output goes on: a note in its last row
    // says so and how to follow again, and that row's line makes room for it.
    const bool back = v.detailTop.has_value();
    const double noteW = back ? d.width(scrolledBackText, 12, 0) + 24 : 0;
    // Only the rows shown are measured, however long the output has grown.
    const size_t first = detailRowFrom(v.lines.size(), v.linesGone, v.detailTop);
    for (size_t i = first, row = 0; i < v.lines.size() && row < detailRows; ++i, ++row) {
      const double room = back && row + 1 == detailRows ? 796 - noteW - 12 : 796;
      d.text(dst, d.fit(v.lines[i], 12, 2, room), 52, 268 + 16.5 * static_cast<double>(row), 12, 2,
             dim);
    }
    if (back) {
      d.round(dst, 848 - noteW, 481.5, noteW, 19, 9.5, edge);
      d.text(dst, scrolledBackText, 860 - noteW, 483.5, 12, 0, ink);
    }
  }

  d.button(dst, 36, 518, 160, 40, v.details ? "Hide details" : "Show details", false, true,
           on.toggleDetails);
  d.button(dst, 704, 518, 160, 40, "Cancel", false, true, on.cancel);
}

}  // namespace trellic
