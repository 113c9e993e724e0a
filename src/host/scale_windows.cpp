// Per-monitor density: the program declares per-monitor DPI awareness, so the window's own DPI
// follows the monitor it is on.
#include <windows.h>
#include <SDL_syswm.h>

#include "host/scale.h"

namespace trellic {

namespace {

using getDpiForWindow = UINT(WINAPI*)(HWND);

// GetDpiForWindow exists from Windows 10 1607 on; older systems get the screen's DPI.
getDpiForWindow dpiQuery() {
  FARPROC p = GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
  return reinterpret_cast<getDpiForWindow>(reinterpret_cast<void*>(p));
}

UINT screenDpi() {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : 0;
}

}  // namespace

double deviceScale(SDL_Window* window) {
  static const getDpiForWindow query = dpiQuery();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  UINT dpi = 0;
  if (query && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
    dpi = query(info.info.win.window);
  if (dpi == 0) dpi = screenDpi();
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The window's size is in pixels already: the program is aware of each monitor's DPI.
Uint32 densityFlags() {
  return 0;
}

}  // namespace trellic
