#include <time.h>

#include "platform/clock.h"

namespace trellic {

localClock localTime(std::time_t t) {
  localClock c;
  localtime_s(&c.parts, &t);
  // Seconds east of UTC at `t`: the local wall-clock fields read back as if they were UTC.
  std::tm copy = c.parts;
  c.offset = static_cast<long>(_mkgmtime(&copy) - t);
  return c;
}

}  // namespace trellic
