#pragma once
// Pictures of the launcher's first frame as a headless Draw makes them, and the search for one
// in what a screen shows.
#include "x11_probe.h"

namespace testing_support {

// The first frame of a fresh record (this process's environment) at scale `k`; none (0 by 0)
// when the record cannot be made.
screenPixels headlessPicture(double k);

// Whether `pic` lies on `screen` unchanged with its top-left corner at (x, y).
bool holdsAt(const screenPixels& screen, const screenPixels& pic, int x, int y);

// Whether `pic` appears whole and unchanged anywhere on `screen`.
bool holds(const screenPixels& screen, const screenPixels& pic);

}  // namespace testing_support
