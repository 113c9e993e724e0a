#include "platform/alert.h"
#include "platform/win32.h"

namespace trellic {

void alert(const std::string& text) {
  ::MessageBoxW(nullptr, widen(text).c_str(), L"trellic installer", MB_ICONERROR | MB_OK);
}

}  // namespace trellic
