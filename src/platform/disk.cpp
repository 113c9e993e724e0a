#include "platform/disk.h"

#include <fmt/format.h>

namespace trellic {

std::string sizeText(std::uint64_t bytes) {
  if (bytes < 1000) return fmt::format("{} bytes", bytes);
  static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double v = static_cast<double>(bytes) / 1000;
  std::size_t u = 0;
  // Rounded as printed, so 999 960 bytes reads "1.0 MB", never "1000.0 KB".
  while (v >= 999.95 && u + 1 < std::size(units)) {
    v /= 1000;
    ++u;
  }
  return fmt::format("{:.1f} {}", v, units[u]);
}

}  // namespace trellic
