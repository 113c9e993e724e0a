/*
 * Declares byte arrays defined elsewhere, each with a `_size` constant beside it, and a helper
 * that views such a pair as text. The arrays are declared without bounds, so `sizeof` can't give
 * their length here and it has to come from the partner constant.
 */
#pragma once
// Data built into the program (see cmake/embed.cmake).
#include <cstddef>
#include <string_view>

extern const unsigned char embedded_manifest[];
extern const std::size_t embedded_manifest_size;
extern const unsigned char embedded_catalog[];
extern const std::size_t embedded_catalog_size;
extern const unsigned char embedded_font_regular[];
extern const std::size_t embedded_font_regular_size;
extern const unsigned char embedded_font_bold[];
extern const std::size_t embedded_font_bold_size;
extern const unsigned char embedded_font_mono[];
extern const std::size_t embedded_font_mono_size;
// The icon's PNG pictures, one per size (not on Windows: see core/icon.h).
extern const unsigned char embedded_icon_16[];
extern const std::size_t embedded_icon_16_size;
extern const unsigned char embedded_icon_24[];
extern const std::size_t embedded_icon_24_size;
extern const unsigned char embedded_icon_32[];
extern const std::size_t embedded_icon_32_size;
extern const unsigned char embedded_icon_48[];
extern const std::size_t embedded_icon_48_size;
extern const unsigned char embedded_icon_64[];
extern const std::size_t embedded_icon_64_size;
extern const unsigned char embedded_icon_128[];
extern const std::size_t embedded_icon_128_size;
extern const unsigned char embedded_icon_256[];
extern const std::size_t embedded_icon_256_size;

namespace trellic {

// Copies nothing: the view points at the bytes themselves, so they must outlive it. The length is
// `n` alone, so zero bytes inside PNG data don't end the view and no terminator is needed.
inline std::string_view embeddedText(const unsigned char* p, std::size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

}  // namespace trellic
