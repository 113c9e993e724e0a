#include <windows.h>

#include <cwctype>

#include "os/error.h"
#include "os/wide_windows.h"

namespace os {

int lastError() {
  return static_cast<int>(::GetLastError());
}

// FormatMessage's inserts are left in the text (the arguments of a message are not known here)
// and the one that names the file is filled in after.
std::string errorText(int code, std::string_view subject) {
  wchar_t* buf = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text(buf ? buf : L"", buf ? n : 0);
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(static_cast<DWORD>(code));
  text[0] = static_cast<wchar_t>(std::towlower(text[0]));
  return withSubject(fromWide(text), subject);
}

}  // namespace os
