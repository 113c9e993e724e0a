/*
 * Splits a time with localtime_r, which also supplies the zone offset.
 */
#include <time.h>

#include "platform/clock.h"

namespace trellic {

localClock localTime(std::time_t t) {
  localClock c;
  localtime_r(&t, &c.parts);
  c.offset = c.parts.tm_gmtoff;
  return c;
}

}  // namespace trellic
