#include "platform/alert.h"
#include "platform/win32.h"

namespace trellic {

void alert(const std::string& text) {
  // A NUL would end the box's text early anyway; the part before it is still worth showing.
  auto body = os::toWide(std::string_view(text).substr(0, text.find('\0')));
  ::MessageBoxW(nullptr, body->c_str(), L"trellic installer", MB_ICONERROR | MB_OK);
}

}  // namespace trellic
