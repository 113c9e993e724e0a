/*
 * Turns a time into text, taking fields and offset from one localTime call so that both describe
 * the same instant.
 */
#include "platform/clock.h"

#include <cstdio>

namespace trellic {

std::string rfc3339Local(std::time_t t) {
  localClock now = localTime(t);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &now.parts);
  std::string s = buf;
  long off = now.offset;
  if (off == 0) return s + "Z";
  char sign = off < 0 ? '-' : '+';
  // With the sign held apart, -12600 gives "-03:30": 12600 / 3600 is 3, 210 % 60 is 30.
  if (off < 0) off = -off;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, (off / 60) % 60);
  return s + buf;
}

std::string compactLocal(std::time_t t) {
  localClock now = localTime(t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &now.parts);
  return buf;
}

}  // namespace trellic
