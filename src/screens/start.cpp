#include <string>

#include "app/app.h"
#include "screens/screens.h"

namespace trellic {

void App::drawStart(drawList& dst) {
  // The folder can vanish or appear while the screen is up, so the test is made every frame.
  const bool isFound = m.isGame(st.Game);

  card(dst, 120, 120, "YOUR GAME");
  dot(dst, 62, 167, isFound ? good : warn);
  if (isFound) {
    text(dst, found, 76, 156, 17, 1, ink);
    text(dst, fit(st.Game, 13, 2, 600), 56, 190, 13, 2, dim);
  } else {
    text(dst, m.Game.Name + " was not found yet", 76, 156, 17, 1, ink);
    text(dst, "Choose the folder it is installed in: the one with " + m.filesText() + ".", 56, 190,
         14, 0, dim);
  }
  auto chooseFolder = [this] { chooseGame(); };
  if (!isFound && isGetLink(m.Game.Get)) {
    button(dst, 674, 136, 170, 40, "Choose folder…", false, true, chooseFolder);
    button(dst, 674, 184, 170, 40, "Where to get it…", false, true,
           [this, link = m.Game.Get] { openOrTell(link); });
  } else {
    button(dst, 674, 162, 170, 40, "Choose folder…", false, true, chooseFolder);
  }

  card(dst, 256, 100, "WHERE TO BUILD IT");
  text(dst, fit(repoDir(), 13, 2, 600), 56, 296, 13, 2, ink);
  text(dst, "The build stays here; your game folder is not changed.", 56, 320, 14, 0, dim);
  button(dst, 674, 288, 170, 40, "Change…", false, true, [this] { chooseRoot(); });

  double y = 376;
  for (const std::string& line : wrap(perOS(m.Note), 15, 0, 828)) {
    text(dst, line, 36, y, 15, 0, dim);
    y += 22;
  }
  text(dst, "Nothing from the game is downloaded or shared.", 36, 506, 13, 0, dim);

  if (m.Choices.empty()) {
    button(dst, 634, 478, 230, 54, "Build my trellic", true, isFound, [this] { build(); });
  } else {
    button(dst, 634, 478, 230, 54, "Choose what to build", true, isFound,
           [this] { scr = scrChoose; });
  }
}

}  // namespace trellic
