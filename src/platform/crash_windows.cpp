#include <signal.h>

#include <cstdio>

#include "platform/crash.h"
#include "platform/win32.h"

namespace trellic {
namespace {

void (*faultHandler)(const std::string&) = nullptr;

const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer divide by zero";
    case EXCEPTION_INT_OVERFLOW:
      return "integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_IN_PAGE_ERROR:
      return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    default:
      return "exception";
  }
}

// Where a code address lies, as "module+0xoffset": release builds carry no symbols the
// system could read, and the offset is what a map file or a debugger needs.
std::string frameText(void* pc) {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(pc), &module)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", pc);
    return buf;
  }
  wchar_t path[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring_view name(path, n);
  if (size_t slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
    name.remove_prefix(slash + 1);
  }
  char off[32];
  std::snprintf(
      off, sizeof off, "+0x%llx",
      static_cast<unsigned long long>(static_cast<char*>(pc) - reinterpret_cast<char*>(module)));
  return os::fromWide(name) + off;
}

LONG WINAPI onException(EXCEPTION_POINTERS* info) {
  // A second fault inside the report ends the process through the system's default path.
  ::SetUnhandledExceptionFilter(nullptr);
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  char text[128];
  std::snprintf(text, sizeof text, "%s (0x%08lX) at %s", exceptionName(rec->ExceptionCode),
                static_cast<unsigned long>(rec->ExceptionCode),
                frameText(rec->ExceptionAddress).c_str());
  if (faultHandler) faultHandler(text);
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT and never reaches the exception filter.
void onAbort(int) {
  ::signal(SIGABRT, SIG_DFL);
  if (faultHandler) faultHandler("signal: aborted");
}

}  // namespace

std::string stackTrace() {
  void* frames[62];
  USHORT n = ::CaptureStackBackTrace(0, 62, frames, nullptr);
  std::string out;
  for (USHORT i = 0; i < n; ++i) {
    out += frameText(frames[i]);
    out += '\n';
  }
  return out;
}

void installFaultHandlers(void (*onFault)(const std::string&)) {
  faultHandler = onFault;
  // Room for the report when this thread overflows its stack.
  ULONG reserve = 64 * 1024;
  ::SetThreadStackGuarantee(&reserve);
  ::SetUnhandledExceptionFilter(onException);
  ::signal(SIGABRT, onAbort);
}

}  // namespace trellic
