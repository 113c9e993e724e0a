// windows.h first: the other system headers rely on its definitions.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include "base/paths.h"
#include "base/utf16.h"
#include "dialogs/shell.h"
#include "os/error.h"

namespace trellic {
namespace {

// COM for this thread as a single-threaded apartment, as the shell's handlers expect. Only
// an initialisation that this call made (S_OK) is undone; S_FALSE means the thread already
// had one, which belongs to somebody else.
class ComApartment {
 public:
  ComApartment()
      : ours_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) == S_OK) {}
  ~ComApartment() {
    if (ours_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool ours_;
};

const wchar_t* wide(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

}  // namespace

// A C++ thread is one operating-system thread for its whole life, so the apartment made here
// stays with the call from the initialisation to ShellExecuteW's return.
Status shellOpen(const std::string& p, const std::string& dir) {
  ComApartment com;
  auto verb = os::utf16z("open");
  if (!verb) return verb.error();
  auto file = os::utf16z(p);
  if (!file) return file.error();
  std::u16string folder;
  if (!dir.empty()) {
    auto d = os::utf16z(dir);
    if (!d) return d.error();
    folder = std::move(*d);
  }
  HINSTANCE r = ShellExecuteW(nullptr, wide(*verb), wide(*file), nullptr,
                              dir.empty() ? nullptr : wide(folder), SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(r) <= 32) return Error(os::errorText(GetLastError(), baseName(p)));
  return {};
}

}  // namespace trellic
