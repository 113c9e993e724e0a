// On X11 the window carries the icon at every size up to 128 pixels, so that a task bar at 16
// or 24 pixels shows the drawings made for those sizes instead of a large picture scaled down;
// SDL would set one. Other video drivers take one picture through SDL. (Wayland compositors
// of this SDL's day read no icon from a window: they show the icon of the desktop entry whose
// name matches the program's, trellic-launcher.desktop.)
#include "host/icon.h"

// Xlib's macros (Status, None) would clash with the program's names: it comes last.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace trellic {
namespace {

constexpr int kLargestWindowIcon = 128;
constexpr int kSdlWindowIcon = 64;

// _NET_WM_ICON: for each picture its width, its height and its pixels, each a 32-bit value
// that Xlib takes as a long.
std::vector<unsigned long> netWmIcon() {
  std::vector<unsigned long> out;
  for (const iconPicture& picture : iconPictures()) {
    if (picture.size > kLargestWindowIcon) continue;
    auto pixels = iconPixels(picture.png, picture.size);
    if (!pixels) continue;
    out.push_back(static_cast<unsigned long>(picture.size));
    out.push_back(static_cast<unsigned long>(picture.size));
    out.insert(out.end(), pixels->begin(), pixels->end());
  }
  return out;
}

}  // namespace

void setWindowIcon(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    const std::vector<unsigned long> icon = netWmIcon();
    if (icon.empty()) return;
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
    XFlush(display);
    return;
  }
  for (const iconPicture& picture : iconPictures()) {
    if (picture.size == kSdlWindowIcon) (void)setSdlWindowIcon(window, picture);
  }
}

}  // namespace trellic
