// The keyboard path through the screens: Tab and Shift+Tab walk the click targets of the last
// Draw in drawing order, Enter and Space act like a click on the focused one, Escape goes back
// where a Back button is drawn, and the picker and the output pane scroll by keys.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app.h"
#include "catalog/grid.h"
#include "screens/screens.h"

namespace trellic {
using pickGrid::columns, pickGrid::reveal, pickGrid::rowStep, pickGrid::scrollLimit;

namespace {

// Letters typed more than a second apart start a new search.
constexpr std::int64_t typingTicks = 30;

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithFolded(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<size_t> App::shownGames() const {
  std::vector<size_t> shown;
  if (!games) return shown;
  for (size_t i = 0; i < games->size(); ++i) {
    if (plat.empty() || (*games)[i].Platform == plat) shown.push_back(i);
  }
  return shown;
}

void App::scrollDetails(int rows) {
  mutexLock lock(mu);
  const size_t newest = firstDetailRow(lines.size());
  const auto first = static_cast<std::int64_t>(detailRowFrom(lines.size(), linesGone, detailTop));
  const std::int64_t to =
      std::clamp<std::int64_t>(first - rows, 0, static_cast<std::int64_t>(newest));
  // Back at the newest lines the pane follows the output again.
  if (to >= static_cast<std::int64_t>(newest)) {
    detailTop.reset();
  } else {
    detailTop = linesGone + static_cast<std::uint64_t>(to);
  }
}

bool App::keys(size_t from, size_t until) {
  const screen was = scr;
  if (focusScreen != scr) {
    focusScreen = scr;
    focus = -1;
    listFocus = -1;
    typed.clear();
  }
  if (focus >= static_cast<int>(hits.size())) focus = -1;
  const bool inList = scr == scrPick && games;

  // Moves the picker's focus `by` places from where it is, or onto the first project in view.
  auto walkList = [&](int by) {
    const auto shown = static_cast<int>(shownGames().size());
    if (shown == 0) return;
    int to = 0;
    if (listFocus < 0 || listFocus >= shown) {
      to = std::min(shown - 1, columns * static_cast<int>(std::ceil(scroll / rowStep)));
    } else {
      to = std::clamp(listFocus + by, 0, shown - 1);
    }
    listFocus = to;
    scroll = std::clamp(reveal(scroll, static_cast<size_t>(to)), 0.0,
                        scrollLimit(static_cast<size_t>(shown)));
    focus = -1;  // the next Draw finds the project's target
  };

  auto typeAhead = [&](const std::string& t) {
    if (frame - typedFrame > typingTicks) typed.clear();
    typedFrame = frame;
    if (typed.empty() && t.find_first_not_of(' ') == std::string::npos) return;
    typed += t;
    const auto shown = shownGames();
    for (size_t place = 0; place < shown.size(); ++place) {
      if (!startsWithFolded((*games)[shown[place]].Title, typed)) continue;
      listFocus = static_cast<int>(place);
      scroll = std::clamp(reveal(scroll, place), 0.0, scrollLimit(shown.size()));
      focus = -1;
      return;
    }
  };
  const bool typing = !typed.empty() && frame - typedFrame <= typingTicks;

  until = std::min(until, in.keys.size());
  for (size_t i = from; i < until; ++i) {
    const keyPress& kp = in.keys[i];
    showRing = true;
    switch (kp.k) {
      case key::tab: {
        const int n = static_cast<int>(hits.size());
        if (n == 0) break;
        if (focus < 0) {
          focus = kp.shift ? n - 1 : 0;
        } else {
          focus = (focus + (kp.shift ? n - 1 : 1)) % n;
        }
        listFocus = hits[static_cast<size_t>(focus)].listItem;
        if (scr == scrDone && listFocus >= 0) revealPlay(static_cast<size_t>(listFocus));
        break;
      }
      case key::space:
        // A blank within a title being typed is part of it.
        if (inList && typing) break;
        [[fallthrough]];
      case key::enter: {
        if (kp.repeat || focus < 0) break;
        const hit& h = hits[static_cast<size_t>(focus)];
        // A target scrolled out of view is brought back first, never acted on unseen.
        if (h.r.empty()) {
          if (scr == scrDone && h.listItem >= 0) revealPlay(static_cast<size_t>(h.listItem));
          break;
        }
        // The action may change the screen: the keys after it wait for its next Draw.
        if (auto fn = h.fn) {
          act(fn);
          return scr != was;
        }
        break;
      }
      case key::escape:
        if (kp.repeat) break;
        if (scr == scrChoose) {
          act([this] { scr = scrStart; });
          return true;
        }
        if (scr == scrFail) {
          act([this] { scr = screenAfterStop(); });
          return true;
        }
        break;
      case key::up:
      case key::down:
      case key::left:
      case key::right:
        if (!inList) break;
        walkList(kp.k == key::up     ? -columns
                 : kp.k == key::down ? columns
                 : kp.k == key::left ? -1
                                     : 1);
        break;
      case key::pageUp:
      case key::pageDown: {
        const bool up = kp.k == key::pageUp;
        if (inList) {
          const double page = rowStep * 10;
          scroll = std::clamp(scroll + (up ? -page : page), 0.0, scrollLimit(shownGames().size()));
        } else if (scr == scrWork && details) {
          scrollDetails(up ? pageRows : -pageRows);
        } else if (scr == scrDone) {
          const auto page = static_cast<double>(playGridFor(launchers.size()).rowsShown);
          playScroll += up ? -page : page;
        }
        break;
      }
      case key::home:
      case key::end:
        if (inList) {
          scroll = kp.k == key::home ? 0 : scrollLimit(shownGames().size());
        } else if (scr == scrWork && details) {
          // Home goes to the oldest line kept; End follows the output again.
          scrollDetails(kp.k == key::home ? std::numeric_limits<int>::max()
                                          : std::numeric_limits<int>::min() + 1);
        } else if (scr == scrDone) {
          // Drawing holds the scroll within the rows there are.
          playScroll = kp.k == key::home ? 0 : static_cast<double>(launchers.size());
        }
        break;
      case key::text:
        if (inList) typeAhead(kp.text);
        break;
    }
  }
  return scr != was;
}

void App::drawFocus(drawList& dst) {
  if (!showRing || focusScreen != scr || focus < 0 || focus >= static_cast<int>(nextHits.size()))
    return;
  const irect& r = nextHits[static_cast<size_t>(focus)].r;
  if (r.empty()) return;  // scrolled out of view
  // Two units wide with two units of room, so it never covers the target's own edge. White
  // stands out at least 3:1 from the dark backgrounds around, from every fill of the palette,
  // and from any accent on which the white labels of primary buttons can be read.
  ring(dst, r.x0 - 3, r.y0 - 3, r.x1 - r.x0 + 6, r.y1 - r.y0 + 6, 11, 2, focusRing);
}

}  // namespace trellic
