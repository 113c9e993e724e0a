#include <chrono>
#include <optional>
#include <string>

#include "app/app.h"
#include "screens/screens.h"

namespace trellic {

void App::drawWork(drawList& dst) {
  text(dst, "Building your trellic", 36, 120, 24, 1, ink);
  text(dst, fit(workStepLine(step, steps, stepText, fetching), 16, 0, 828), 36, 162, 16, 0, ink);

  const double fill = 828 * barFraction(step, steps);
  const band b = sweep(fill, frame);
  round(dst, 36, 196, 828, 14, 7, panel);
  round(dst, 36, 196, fill, 14, 7, accent);
  round(dst, 36 + b.x, 196, b.w, 14, 7, lighten(accent, 50));

  const auto elapsed =
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - start);
  std::optional<std::chrono::seconds> quiet;
  if (lastOutput) {
    quiet =
        std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now() - *lastOutput);
  }
  text(dst, elapsedLine(elapsed, quiet), 36, 222, 14, 0, dim);

  if (details) {
    round(dst, 36, 256, 828, 250, 8, paneFill);
    // Scrolled back, the pane stands still while the output goes on: a note in its last row
    // says so and how to follow again, and that row's line makes room for it.
    const bool back = detailTop.has_value();
    const double noteW = back ? width(scrolledBackText, 12, 0) + 24 : 0;
    // Only the rows shown are measured, however long the output has grown.
    const size_t first = detailRowFrom(lines.size(), linesGone, detailTop);
    for (size_t i = first, row = 0; i < lines.size() && row < detailRows; ++i, ++row) {
      const double room = back && row + 1 == detailRows ? 796 - noteW - 12 : 796;
      text(dst, fit(lines[i], 12, 2, room), 52, 268 + 16.5 * static_cast<double>(row), 12, 2, dim);
    }
    if (back) {
      round(dst, 848 - noteW, 481.5, noteW, 19, 9.5, edge);
      text(dst, scrolledBackText, 860 - noteW, 483.5, 12, 0, ink);
    }
  }

  button(dst, 36, 518, 160, 40, details ? "Hide details" : "Show details", false, true,
         [this] { details = !details; });
  button(dst, 704, 518, 160, 40, "Cancel", false, true, [this] { cancel(); });
}

}  // namespace trellic
