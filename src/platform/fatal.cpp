/*
 * Leads failures to one exit: faults caught by guarded, fatal signals and std::terminate reach
 * panic, which logs the stack and calls fatal. Signals and terminate take this route once
 * installGuard has run. Log entries pass through noteText, which asks logPath for the file each
 * time.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <thread>

#include "base/paths.h"
#include "base/utf8.h"
#include "platform/alert.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace trellic {

std::string logPath() {
  auto cfg = configDir();
  std::string dir = joinPath(cfg ? *cfg : tempDir(), "trellic-launcher");
  (void)makeDirs(dir, 0755);  // a failure shows as the failed open that follows
  return joinPath(dir, "launcher.log");
}

void noteText(const std::string& message) {
  // Messages carry outside text (a setup's reason, paths, errors): a control in it would act on
  // the terminal of whoever reads the log.
  std::string entry = rfc3339Local(std::time(nullptr)) + " " + dropControls(message) + "\n";
  (void)appendFile(logPath(), entry, 0644);
}

void fatal(const Error& e) {
  // The log and standard error come first, since alert blocks until the box is closed.
  note("stopped: %s", e.text());
  std::fprintf(stderr, "%s\n", e.text().c_str());
  std::fflush(stderr);
  alert("The installer stopped: " + e.text() + "\n\nDetails: " + logPath());
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers, so static objects stay intact for threads still
  // running.
  std::_Exit(1);
}

void panic(const std::string& description) {
  note("panic: %s\n%s", description, stackTrace());
  fatal(Error(description));
}

void guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    // The stack is already unwound here, so the logged trace shows this handler, not the throw.
    panic(e.what());
  } catch (...) {
    panic("unknown fault");
  }
}

void goGuarded(std::function<void()> fn) {
  std::thread([fn = std::move(fn)] { guarded(fn); }).detach();
}

void goPlain(std::function<void()> fn) {
  // An exception escaping `fn` goes to std::terminate.
  std::thread(std::move(fn)).detach();
}

void installGuard() {
  installFaultHandlers([](const std::string& d) { panic(d); });
  std::set_terminate([] {
    std::string what = "terminate called";
    // Null when terminate was called with no exception in flight, which keeps the default text.
    if (auto ep = std::current_exception()) {
      try {
        std::rethrow_exception(ep);
      } catch (const std::exception& e) {
        what = e.what();
      } catch (...) {
        what = "unknown fault";
      }
    }
    panic(what);
  });
}

}  // namespace trellic
