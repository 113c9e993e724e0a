/*
 * Runs a child with its standard output and error on one pipe, reads that pipe to its end and only
 * then waits for the exit code, because a child with much output would block on a full pipe.
 */
#include <windows.h>

#include <thread>

#include "support/child.h"
#include "support/wine.h"

namespace testing_support {

ranChild runCommandLine(const std::wstring& commandLine) {
  ranChild r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return r;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets a copy of its own.
  std::wstring cmd = commandLine;
  BOOL ok = ::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &si, &pi);
  ::CloseHandle(writeEnd);
  if (!ok) {
    ::CloseHandle(readEnd);
    return r;
  }
  r.started = true;
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) r.out.append(buf, n);
  ::CloseHandle(readEnd);
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(pi.hProcess, &code);
  r.code = code;
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return r;
}

std::wstring helperPath() {
  return programDir() + L"\\trellic_test_helper.exe";
}

std::string unhex(const std::string& hex) {
  // Lower-case digits only: "4f" gives 4 and 15, and 4 << 4 | 15 is 79, the letter O. An odd last
  // digit is dropped.
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
  }
  return out;
}

}  // namespace testing_support
