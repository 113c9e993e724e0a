// The screens' glue: each builds its screen's view from the record and the actions its click
// targets run on it, and calls the screen. Draw holds `mu` around them.
#include <string>

#include "app/app.h"
#include "screens/screens.h"

namespace trellic {

void App::drawStart(drawList& dst) {
  const std::string folder = repoDir();
  // The folder can vanish or appear while the screen is up, so the test is made every frame.
  startScreen(
      *this, dst,
      {.m = m, .game = st.Game, .found = m.isGame(st.Game), .foundText = found, .repoDir = folder},
      {.chooseGame = [this] { chooseGame(); },
       .openGet = [this, link = m.Game.Get] { openOrTell(link); },
       .chooseRoot = [this] { chooseRoot(); },
       .build = [this] { build(); },
       .choose = [this] { scr = scrChoose; }});
}

}  // namespace trellic
