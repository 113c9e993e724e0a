// The screens' glue: each builds its screen's view from the record and the actions its click
// targets run on it, and calls the screen. Draw holds `mu` around them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "catalog/grid.h"
#include "catalog/picker.h"
#include "screens/screens.h"

namespace trellic {
namespace {

// The index of the first click target from `from` on that stands for the list's project at
// `place`, or -1 when none does.
int targetOfListItem(const std::vector<hit>& hits, size_t from, int place) {
  for (size_t i = from; i < hits.size(); ++i) {
    if (hits[i].listItem == place) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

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

void App::toggle(const std::string& id) {
  std::vector<std::string>& list = st.Picked ? *st.Picked : st.Picked.emplace();
  if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) {
    list.erase(it);
  } else {
    list.push_back(id);
  }
}

void App::drawChoose(drawList& dst) {
  chooseScreen(*this, dst, {.m = m, .picked = st.Picked},
               {.toggle = [this](const std::string& id) { toggle(id); },
                .back = [this] { scr = scrStart; },
                .selectAll =
                    [this](bool every) {
                      // Stray IDs from another manifest go too; an emptied list is stored as
                      // never set.
                      st.Picked.reset();
                      if (!every) return;
                      auto& list = st.Picked.emplace();
                      for (const choice& c : m.Choices) list.push_back(c.ID);
                    },
                .build = [this] { build(); }});
}

void App::drawWork(drawList& dst) {
  using std::chrono::floor, std::chrono::seconds;
  std::optional<seconds> quiet;
  if (lastOutput) quiet = floor<seconds>(std::chrono::steady_clock::now() - *lastOutput);
  workScreen(*this, dst,
             {.step = step,
              .steps = steps,
              .stepText = stepText,
              .fetching = fetching,
              .frame = frame,
              .elapsed = floor<seconds>(std::chrono::system_clock::now() - start),
              .quiet = quiet,
              .details = details,
              .detailTop = detailTop,
              .lines = lines,
              .linesGone = linesGone},
             {.toggleDetails = [this] { details = !details; }, .cancel = [this] { cancel(); }});
}

void App::drawFail(drawList& dst) {
  failScreen(*this, dst, {.reason = reason, .lines = lines, .hasLog = !logPath.empty()},
             {.back = [this] { scr = screenAfterStop(); },
              .openLog = [this, path = logPath] { openOrTell(path); },
              .tryAgain = [this] { build(); }});
}

void App::revealPlay(size_t place) {
  const playGrid grid = playGridFor(launchers.size());
  const auto row = static_cast<double>(place / grid.columns);
  const double first = std::round(std::clamp(playScroll, 0.0, row));
  const auto shown = static_cast<double>(grid.rowsShown);
  playScroll = row >= first + shown ? row - shown + 1 : first;
}

void App::drawDone(drawList& dst) {
  const std::string folder = repoDir();
  playScroll = clampPlayScroll(playScroll, launchers.size());
  doneScreen(*this, dst,
             {.folder = folder,
              .launchers = launchers,
              .title = m.Title,
              .built = st.Built,
              .revision = commit,
              .playScroll = playScroll},
             {.play = [this](const std::string& p) { play(p); },
              .desktop = [this] { desktop(); },
              .openFolder = [this, folder] { openOrTell(folder); },
              .rebuild = [this] { scr = scrStart; }});
}

void App::drawPick(drawList& dst) {
  const std::vector<entry> none;
  const std::vector<size_t> shown = shownGames();
  scroll = std::clamp(scroll, 0.0, pickGrid::scrollLimit(shown.size()));
  const size_t before = nextHits.size();
  pickScreen(*this, dst,
             {.games = games ? *games : none,
              .plat = plat,
              .shown = shown,
              .isBuilt = isBuilt,
              .scroll = scroll},
             {.tab =
                  [this](const std::string& value) {
                    plat = value;
                    scroll = 0;
                  },
              .pick = [this](const entry& e) { pick(e); }});
  // The project the keys went to is focused where its target landed, and nowhere when it is
  // out of view.
  if (listFocus >= 0 && focusScreen == scr) focus = targetOfListItem(nextHits, before, listFocus);
}

}  // namespace trellic
