#include <time.h>

#include <cstdio>

#include "platform/clock.h"

namespace trellic {
namespace {

struct tm localParts(std::time_t t) {
  struct tm tm {};
  localtime_s(&tm, &t);
  return tm;
}

// Seconds east of UTC at `t`: the local wall-clock fields read back as if they were UTC.
long utcOffset(std::time_t t, struct tm local) {
  return static_cast<long>(_mkgmtime(&local) - t);
}

}  // namespace

std::string rfc3339Local(std::time_t t) {
  struct tm tm = localParts(t);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string s = buf;
  long off = utcOffset(t, tm);
  if (off == 0) return s + "Z";
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, (off / 60) % 60);
  return s + buf;
}

std::string compactLocal(std::time_t t) {
  struct tm tm = localParts(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

}  // namespace trellic
