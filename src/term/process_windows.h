#pragma once
// What starting a child takes on Windows, for the pseudo-console process and the hidden
// commands alike.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "os/handle_windows.h"

namespace term {

// The last failed system call as an error value: the system's text alone.
trellic::Error systemError(std::string_view subject = {});

// A process-thread attribute list, deleted on every way out of the function that made it.
class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList();

  trellic::Status init(DWORD count);
  trellic::Status set(DWORD_PTR attribute, void* value, SIZE_T size);
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// An anonymous pipe; `sa` says whether its ends are inherited.
trellic::Status makePipe(os::Handle& readEnd, os::Handle& writeEnd, SECURITY_ATTRIBUTES* sa);

// The program file for `name`: a name with a slash or backslash is taken relative to `dir`
// unless absolute, a bare name is searched along PATH (os::findProgram); either is tried with
// PATHEXT's extensions. An error names `name` when there is none.
trellic::Result<std::string> lookPath(const std::string& name, const std::string& dir);

}  // namespace term
