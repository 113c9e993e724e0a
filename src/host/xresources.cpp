#include <charconv>

#include "host/scale.h"

namespace trellic {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

double xftScale(std::string_view resources) {
  double scale = 1.0;
  while (!resources.empty()) {
    const auto nl = resources.find('\n');
    std::string_view line = resources.substr(0, nl);
    resources = nl == std::string_view::npos ? std::string_view{} : resources.substr(nl + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
    const std::string_view value = trim(line.substr(colon + 1));
    double dpi = 0;
    const auto [end, err] = std::from_chars(value.data(), value.data() + value.size(), dpi);
    // Later entries win, as in the resource database.
    if (err == std::errc{} && end == value.data() + value.size() && dpi >= 24 && dpi <= 960)
      scale = dpi / 96;
  }
  return scale;
}

}  // namespace trellic
