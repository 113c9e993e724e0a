/*
 * Pairs the built-in PNG data with pixel sizes in one fixed table and hands it out as a span.
 */
#include <array>

#include "base/embedded.h"
#include "base/icon.h"

namespace trellic {
namespace {

std::string_view png(const unsigned char* p, std::size_t n) {
  return embeddedText(p, n);
}

}  // namespace

std::span<const iconPicture> iconPictures() {
  // Static because the returned span only points at the array; a plain local would be gone once
  // the function returns.
  static const std::array<iconPicture, 7> pictures{{
      {16, png(embedded_icon_16, embedded_icon_16_size)},
      {24, png(embedded_icon_24, embedded_icon_24_size)},
      {32, png(embedded_icon_32, embedded_icon_32_size)},
      {48, png(embedded_icon_48, embedded_icon_48_size)},
      {64, png(embedded_icon_64, embedded_icon_64_size)},
      {128, png(embedded_icon_128, embedded_icon_128_size)},
      {256, png(embedded_icon_256, embedded_icon_256_size)},
  }};
  return pictures;
}

}  // namespace trellic
