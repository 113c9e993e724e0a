#pragma once
#include <cstdint>

namespace trellic {

// An RGBA colour, 8 bits per channel.
struct color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const color&) const = default;
};

}  // namespace trellic
