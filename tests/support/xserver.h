#pragma once
// A real X server for a test (X11 systems): Xvfb on a free display, ended with the object.
#include <sys/types.h>

#include <string>

namespace testing_support {

class xServer {
 public:
  // A screen of `width` by `height`; a `dpi` above 0 is published as the Xft.dpi resource, as
  // a desktop at that density does.
  explicit xServer(int width = 1280, int height = 800, int dpi = 0);
  ~xServer();
  xServer(const xServer&) = delete;
  xServer& operator=(const xServer&) = delete;

  // ":N", or "" when Xvfb could not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testing_support
