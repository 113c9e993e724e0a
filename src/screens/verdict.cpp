#include <string>
#include <vector>

#include "app/app.h"
#include "base/stamps.h"
#include "screens/screens.h"

namespace trellic {

void App::drawDone(drawList& dst) {
  const std::string folder = repoDir();
  text(dst, "Ready to play", 36, 120, 24, 1, ink);
  text(dst, fit("Built in " + folder, 14, 0, 828), 36, 156, 14, 0, dim);

  for (size_t i = 0; i < launchers.size(); ++i) {
    const std::string& p = launchers[i];
    button(dst, 36, 196 + 72 * static_cast<double>(i), 420, 58, playLabel(p), true, true,
           [this, p] { play(p); });
  }

  button(dst, 614, 196, 250, 42, "Add shortcuts to the desktop", false, true,
         [this] { desktop(); });
  button(dst, 614, 250, 250, 42, "Open the build folder", false, true,
         [this, folder] { openOrTell(folder); });
  button(dst, 614, 304, 250, 42, rebuildLabel(st.Built, commit), false, true,
         [this] { scr = scrStart; });
  text(dst, "In the game: F11 is fullscreen, F12 changes the scaling.", 36, 506, 14, 0, dim);
}

void App::drawFail(drawList& dst) {
  text(dst, "The build stopped", 36, 120, 24, 1, bad);
  const std::vector<std::string> why = wrap(reason, 16, 0, 828);
  for (size_t j = 0; j < why.size(); ++j) {
    text(dst, why[j], 36, 160 + 24 * static_cast<double>(j), 16, 0, ink);
  }

  const double top = panelTop(why.size());
  round(dst, 36, top, 828, 506 - top, 8, paneFill);
  const std::vector<std::string_view> tail = logTail(lines);
  for (size_t i = 0; i < tail.size(); ++i) {
    const double y = top + 12 + 16.5 * static_cast<double>(i);
    if (y >= 490) break;
    text(dst, fit(tail[i], 12, 2, 796), 52, y, 12, 2, dim);
  }

  button(dst, 36, 518, 160, 40, "Back", false, true, [this] { scr = scrStart; });
  button(dst, 208, 518, 160, 40, "Open the log", false, !logPath.empty(),
         [this, path = logPath] { openOrTell(path); });
  button(dst, 664, 518, 200, 40, "Try again", true, true, [this] { build(); });
}

}  // namespace trellic
