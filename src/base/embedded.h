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

namespace trellic {

inline std::string_view embeddedText(const unsigned char* p, std::size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

}  // namespace trellic
