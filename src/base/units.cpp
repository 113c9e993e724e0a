/*
 * Picks a decimal unit by magnitude in `unitFor` and prints the number in it with `inUnit`; spans
 * are split by integer division instead. Negative input is raised to zero before formatting.
 */
#include "base/units.h"

#include <fmt/format.h>

#include <algorithm>

namespace trellic {
namespace {

struct unit {
  double size;
  const char* name;
  int decimals;
};

unit unitFor(double bytes) {
  if (bytes < 1e3) return {1, "bytes", 0};
  if (bytes < 1e6) return {1e3, "kB", 1};
  if (bytes < 1e9) return {1e6, "MB", 1};
  return {1e9, "GB", 2};
}

// The inner braces take the precision from `u.decimals`.
std::string inUnit(double bytes, const unit& u) {
  return fmt::format("{:.{}f}", bytes / u.size, u.decimals);
}

}  // namespace

std::string spanText(std::chrono::nanoseconds d) {
  auto total = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (total < 0) total = 0;
  // 3723 seconds give h = 1, m = 62 % 60 = 2 and sec = 3, so "1h2m3s".
  auto h = total / 3600, m = total / 60 % 60, sec = total % 60;
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, sec);
  if (m > 0) return fmt::format("{}m{}s", m, sec);
  return fmt::format("{}s", sec);
}

std::string sizeText(std::int64_t bytes) {
  const auto b = static_cast<double>(std::max<std::int64_t>(bytes, 0));
  const unit u = unitFor(b);
  return inUnit(b, u) + " " + u.name;
}

std::string sizeOfText(std::int64_t part, std::int64_t whole) {
  const auto p = static_cast<double>(std::max<std::int64_t>(part, 0));
  const auto w = static_cast<double>(std::max<std::int64_t>(whole, 0));
  // The whole alone chooses the unit: 500000 of 31000000 reads "0.5 of 31.0 MB".
  const unit u = unitFor(w);
  return inUnit(p, u) + " of " + inUnit(w, u) + " " + u.name;
}

std::string rateText(double bytesPerSecond) {
  // The comparison is false for NaN as well, which therefore shows as "0 bytes/s".
  const double r = bytesPerSecond > 0 ? bytesPerSecond : 0;
  const unit u = unitFor(r);
  return inUnit(r, u) + " " + u.name + "/s";
}

}  // namespace trellic
