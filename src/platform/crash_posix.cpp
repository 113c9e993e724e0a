#include <execinfo.h>
#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/crash.h"

namespace trellic {
namespace {

void (*faultHandler)(const std::string&) = nullptr;

void onSignal(int sig) {
  // Once in the handler, a second fault must end the process instead of looping.
  signal(sig, SIG_DFL);
  if (faultHandler) faultHandler(std::string("signal: ") + strsignal(sig));
  raise(sig);
}

}  // namespace

std::string stackTrace() {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::unique_ptr<char*, decltype(&std::free)> names(backtrace_symbols(frames, n), &std::free);
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += names ? names.get()[i] : "?";
    out += '\n';
  }
  return out;
}

void installFaultHandlers(void (*onFault)(const std::string&)) {
  faultHandler = onFault;
  // A stack overflow needs a stack of its own to report on.
  static std::vector<char> altStack(1 << 16);
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &sa, nullptr);
}

}  // namespace trellic
