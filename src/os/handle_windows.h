#pragma once
// The owner of a Windows kernel handle, and whole writes through one.
#include <windows.h>

#include <string_view>
#include <utility>

#include "base/result.h"

namespace os {

// Owns one kernel handle, closed with CloseHandle when the owner goes; null and
// INVALID_HANDLE_VALUE own nothing.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  // Gives the handle up without closing it.
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (valid()) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// Writes all of `data` at the handle's position; an error names "write" and `path`.
trellic::Status writeAll(HANDLE h, std::string_view data, std::string_view path);

}  // namespace os
