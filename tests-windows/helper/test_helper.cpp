// A small program the Windows tests start as a child.
//   argv ...        prints how many arguments it got, then each as hex of its UTF-8 bytes, one
//                   a line, as the C runtime split the command line
//   env NAME        prints the variable's value as hex of its UTF-8 bytes, or "unset"
//   exit N          exits with N
//   tree FILE       starts a child that sleeps, writes "<own pid> <child pid>" to FILE, sleeps
//   leave FILE      starts a child that sleeps, writes "<own pid> <child pid>" to FILE, exits 0
//   sleep           sleeps for ten minutes
//   fault KIND      installs the launcher's fault handlers, then faults ("access", "abort");
//                   the handler prints "fault: <description>" and exits with 1
//   startup         prints its start-up record's flags and show-window value in hex
//
// Copied under the name powershell.exe it stands in for PowerShell: it appends its arguments,
// PICK_TITLE, TARGETS and ICON (hex, one line each, then a line "end") to the file named by
// FAKE_LOG, prints the file named by FAKE_REPLY and exits with FAKE_STATUS (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "os/wide_windows.h"
#include "platform/crash.h"

namespace {

void put(const std::string& s) {
  DWORD n = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &n,
              nullptr);
}

std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

int printArgs(int argc, wchar_t** argv) {
  put(std::to_string(argc - 2) + "\n");
  for (int i = 2; i < argc; ++i) put(hex(os::fromWide(argv[i])) + "\n");
  return 0;
}

int printEnv(const wchar_t* name) {
  const wchar_t* v = ::_wgetenv(name);
  put(v ? hex(os::fromWide(v)) + "\n" : "unset\n");
  return 0;
}

[[noreturn]] void sleepLong() {
  ::Sleep(600000);
  std::exit(0);
}

// Starts this program again with "sleep"; the child is in the same job as this process.
DWORD startSleeper() {
  wchar_t self[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self, n) + L"\" sleep";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
    std::exit(90);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

// Written beside and renamed, so a reader never sees half of it.
void writePids(const wchar_t* file, DWORD child) {
  std::filesystem::path target(file);
  std::filesystem::path tmp = target;
  tmp += L".part";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << ::GetCurrentProcessId() << ' ' << child;
  }
  std::filesystem::rename(tmp, target);
}

void onFault(const std::string& description) {
  put("fault: " + description + "\n");
  std::_Exit(1);
}

int fault(const std::wstring& kind) {
  trellic::installFaultHandlers(onFault);
  if (kind == L"access") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  if (kind == L"abort") std::abort();
  return 2;
}

int printStartup() {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  ::GetStartupInfoW(&si);
  char line[64];
  std::snprintf(line, sizeof line, "%lx %x\n", static_cast<unsigned long>(si.dwFlags),
                static_cast<unsigned>(si.wShowWindow));
  put(line);
  return 0;
}

std::wstring ownName() {
  wchar_t self[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(std::wstring(self, n)).filename().wstring();
}

std::string envHex(const wchar_t* name) {
  const wchar_t* v = ::_wgetenv(name);
  return v ? hex(os::fromWide(v)) : "unset";
}

int fakePowershell(int argc, wchar_t** argv) {
  if (const wchar_t* log = ::_wgetenv(L"FAKE_LOG")) {
    std::ofstream f(std::filesystem::path(log), std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) f << hex(os::fromWide(argv[i])) << '\n';
    f << "PICK_TITLE " << envHex(L"PICK_TITLE") << '\n';
    f << "TARGETS " << envHex(L"TARGETS") << '\n';
    f << "ICON " << envHex(L"ICON") << '\n';
    f << "end\n";
  }
  if (const wchar_t* reply = ::_wgetenv(L"FAKE_REPLY")) {
    std::ifstream f(std::filesystem::path(reply), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    put(text);
  }
  const wchar_t* status = ::_wgetenv(L"FAKE_STATUS");
  return status ? static_cast<int>(std::wcstoul(status, nullptr, 10)) : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (::CompareStringOrdinal(ownName().c_str(), -1, L"powershell.exe", -1, TRUE) == CSTR_EQUAL) {
    return fakePowershell(argc, argv);
  }
  std::wstring mode = argc >= 2 ? argv[1] : L"";
  if (mode == L"argv") return printArgs(argc, argv);
  if (mode == L"env" && argc >= 3) return printEnv(argv[2]);
  if (mode == L"exit" && argc >= 3) return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
  if (mode == L"tree" && argc >= 3) {
    writePids(argv[2], startSleeper());
    sleepLong();
  }
  if (mode == L"leave" && argc >= 3) {
    writePids(argv[2], startSleeper());
    return 0;
  }
  if (mode == L"sleep") sleepLong();
  if (mode == L"fault" && argc >= 3) return fault(argv[2]);
  if (mode == L"startup") return printStartup();
  put("usage: trellic_test_helper argv ... | env NAME | exit N | tree FILE | leave FILE | sleep | "
      "fault access|abort | startup\n");
  return 2;
}
