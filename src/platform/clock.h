#pragma once
#include <ctime>
#include <string>

namespace trellic {

// The local wall-clock fields at `t` and the zone's offset east of UTC in seconds; each
// system reads them its own way.
struct localClock {
  std::tm parts{};
  long offset = 0;
};
localClock localTime(std::time_t t);

// Local time in RFC 3339 form with seconds and the zone offset ("Z" for UTC).
std::string rfc3339Local(std::time_t t);

// Local time as "YYYYMMDD-HHMMSS" (build log names).
std::string compactLocal(std::time_t t);

}  // namespace trellic
