#pragma once
// The launcher log and the program-wide failure path: every independently running piece of
// program code runs under `guarded`, so an unexpected fault anywhere ends the program with a
// logged reason and a message box instead of vanishing.
#include <fmt/printf.h>

#include <functional>
#include <string>
#include <utility>

#include "base/result.h"

namespace trellic {

// The launcher log's path ("trellic-launcher/launcher.log" under the configuration folder, or
// under the temporary folder when there is none); creates its folder, ignoring failure.
std::string logPath();

// Appends one entry (local time, a blank, the message, a line feed) to the launcher log, the
// message without controls other than tab and line feed. The file is opened and closed for
// every entry; failures are silent.
void noteText(const std::string& message);

// `note("setup exit %d: %s", code, reason)`: printf-style formatting, then noteText.
template <class... A>
void note(const char* format, const A&... args) {
  noteText(fmt::sprintf(format, args...));
}

// Logs "stopped: <text>", writes the text to standard error, shows the box
// "The installer stopped: ..." naming the launcher log, and ends the process with status 1.
[[noreturn]] void fatal(const Error& e);

// Logs "panic: <description>\n<stack>" and ends through fatal.
[[noreturn]] void panic(const std::string& description);

// Runs `fn`; a fault escaping it becomes a panic.
void guarded(const std::function<void()>& fn);

// Runs `fn` on a detached background thread under `guarded`.
void goGuarded(std::function<void()> fn);

// Runs `fn` on a detached background thread without the guard (waiters, kills, opens).
void goPlain(std::function<void()> fn);

// Installs the fatal-signal and uncaught-fault handlers (once, at start).
void installGuard();

}  // namespace trellic
