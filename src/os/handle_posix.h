#pragma once
// The owner of a file descriptor, and whole writes through one.
#include <string_view>
#include <utility>

#include "base/result.h"

namespace os {

// Owns one file descriptor, closed when the owner goes; -1 owns nothing.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Writes all of `data` to the descriptor, going on after interrupted or short writes; an error
// names "write" and `path`.
trellic::Status writeAll(int fd, std::string_view data, std::string_view path);

}  // namespace os
