/*
 * Draws the start screen into `dst` from the state in `v` and ties its buttons to the callbacks in
 * `on`. `v.found` picks the texts of the game card and is handed to the build button, while an
 * empty `Choices` decides whether that button builds at once or leads to the choice first.
 */
#include <string>

#include "screens/screens.h"

namespace trellic {

void startScreen(drawing& d, drawList& dst, const startView& v, const startActions& on) {
  d.card(dst, 120, 120, "YOUR GAME");
  d.dot(dst, 62, 167, v.found ? good : warn);
  if (v.found) {
    d.text(dst, v.foundText, 76, 156, 17, 1, ink);
    d.text(dst, d.fit(v.game, 13, 2, 600), 56, 190, 13, 2, dim);
  } else {
    d.text(dst, v.m.Game.Name + " was not found yet", 76, 156, 17, 1, ink);
    d.text(dst, "Choose the folder it is installed in: the one with " + v.m.filesText() + ".", 56,
           190, 14, 0, dim);
  }
  // Two buttons 40 high at 136 and 184 leave a gap of 8; a single one sits between those places,
  // at 162.
  if (!v.found && isGetLink(v.m.Game.Get)) {
    d.button(dst, 674, 136, 170, 40, "Choose folder…", false, true, on.chooseGame);
    d.button(dst, 674, 184, 170, 40, "Where to get it…", false, true, on.openGet);
  } else {
    d.button(dst, 674, 162, 170, 40, "Choose folder…", false, true, on.chooseGame);
  }

  d.card(dst, 256, 100, "WHERE TO BUILD IT");
  d.text(dst, d.fit(v.repoDir, 13, 2, 600), 56, 296, 13, 2, ink);
  d.text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, 0, dim);
  d.button(dst, 674, 288, 170, 40, "Change…", false, true, on.chooseRoot);

  double y = 376;
  // Five lines take 376 to 464, above the build button's top at 478.
  for (const std::string& line : d.wrap(perOS(v.m.Note), 15, 0, 828)) {
    d.text(dst, line, 36, y, 15, 0, dim);
    y += 22;
  }
  d.text(dst, "Nothing from the game is downloaded or shared.", 36, 506, 13, 0, dim);

  if (v.m.Choices.empty()) {
    d.button(dst, 634, 478, 230, 54, "Build my trellic", true, v.found, on.build);
  } else {
    d.button(dst, 634, 478, 230, 54, "Choose what to build", true, v.found, on.choose);
  }
}

}  // namespace trellic
