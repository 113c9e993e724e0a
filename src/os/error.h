#pragma once
// A failed system call as an error value, in one wording on every system: the operation, what
// it worked on, and the system's own text in lower case ("open /x/y: permission denied").
#include <string>
#include <string_view>

#include "base/result.h"

namespace os {

// The code of the last failed system call on this thread: errno, or GetLastError() on Windows.
int lastError();

// The system's text for `code` with its first letter in lower case and no final full stop
// ("permission denied", "access is denied"); "error <code>" when the system has none. A text
// that names the file it is about by a placeholder ("bad EXE format for %1") gets `subject` in
// its place: the file's or program's name.
std::string errorText(int code, std::string_view subject = {});

// `text` with each "%1" replaced by `subject`, or by "the file" when there is none.
std::string withSubject(std::string_view text, std::string_view subject);

// "<op> <what>: <text of code>", or "<op>: <text>" when `what` is empty.
trellic::Error sysError(std::string_view op, std::string_view what, int code);

}  // namespace os
