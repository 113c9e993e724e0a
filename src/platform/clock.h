#pragma once
#include <ctime>
#include <string>

namespace trellic {

// Local time in RFC 3339 form with seconds and the zone offset ("Z" for UTC).
std::string rfc3339Local(std::time_t t);

// Local time as "YYYYMMDD-HHMMSS" (build log names).
std::string compactLocal(std::time_t t);

}  // namespace trellic
