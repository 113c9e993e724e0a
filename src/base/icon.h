#pragma once
// The launcher's icon: its name in icon themes and the pictures built into the program.
#include <span>
#include <string_view>

namespace trellic {

// The icon's name in the hicolor icon theme, and the Icon value of desktop entries.
inline constexpr std::string_view iconName = "trellic-launcher";

// One square PNG picture of the icon, `size` pixels wide and high.
struct iconPicture {
  int size;
  std::string_view png;
};

// Every picture built into the program, smallest first (16 to 256 pixels). Not on Windows,
// where the program's icon resource holds them and the system reads them from there.
std::span<const iconPicture> iconPictures();

}  // namespace trellic
