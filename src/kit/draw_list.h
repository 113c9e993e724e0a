#pragma once
// A frame as data: the kit appends one command per drawing call, Cairo replays the list
// afterwards. Two frames with equal lists look the same, so an unchanged frame is neither
// painted nor presented, and a changed one is painted only where its commands differ. Tests
// read the same list that is painted.
#include <string>
#include <vector>

#include "base/color.h"

namespace trellic {

// One command, in layout units. A button or card is recorded first, then the round and text
// commands it is made of; the two are marks for readers and paint nothing themselves. A
// button records its label's size and font and its fill colour (hover and disabled
// included); a dot records r = 5; a line records its end point in w, h and its stroke width
// in r; a ring (an outlined rounded rectangle) records its stroke width in size. Clip limits the
// commands up to the matching Unclip to its rectangle, each edge multiplied by the scale and cut to
// a whole device pixel.
struct drawCmd {
  enum kind { Text, Rect, Round, Dot, Button, Card, Line, Ring, Clip, Unclip } k = Text;
  std::string s;
  double x = 0, y = 0, w = 0, h = 0, r = 0, size = 0;
  int font = 0;
  color c{};
  bool primary = false, on = false;
  bool operator==(const drawCmd&) const = default;
};

using drawList = std::vector<drawCmd>;

}  // namespace trellic
