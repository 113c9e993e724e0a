#pragma once
// Shared by the Windows-only files: UTF-8 <-> UTF-16 text, system error texts, and an owner
// for kernel handles. Every path and text in the program is UTF-8; the wide forms exist only
// at the boundary to the system's "W" functions.
#include <windows.h>

#include <string>
#include <string_view>

#include "core/result.h"

namespace trellic {

// UTF-8 to UTF-16 for a NUL-terminated system string: the error "invalid argument" when the
// text holds a NUL, which would cut it short. Malformed bytes become U+FFFD.
Result<std::wstring> toWide(std::string_view utf8);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string fromWide(std::wstring_view utf16);

// The wide form of a file path for the file functions: a path too long for their plain form
// becomes the full path behind "\\?\" (folded to backslashes, "." and ".." resolved), which
// lifts the limit of MAX_PATH characters. A NUL in the path is the error "<op> <path>: <the
// system's text for an invalid parameter>".
Result<std::wstring> widePath(const std::string& op, const std::string& path);

// Writes the whole of `data` at the handle's position; errors name "write" and `path`.
Status writeAll(HANDLE h, std::string_view data, const std::string& path);

// The system's message for a Windows error code, first letter in lower case, no final full
// stop ("access is denied"); "error 1234" when the system has none.
std::string systemMessage(DWORD code);

// "<op> <path>: <message>", or "<op>: <message>" when `path` is empty.
Error windowsError(const std::string& op, const std::string& path, DWORD code);

// The value of an environment variable of the process, "" when unset.
std::string environmentValue(const wchar_t* name);

// Owns one kernel handle (closed with CloseHandle); null and INVALID_HANDLE_VALUE own nothing.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { reset(); }
  Handle(Handle&& o) noexcept : h_(o.release()) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset(HANDLE h = nullptr) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace trellic
