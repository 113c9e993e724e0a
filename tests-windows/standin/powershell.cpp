// Stands in for PowerShell on Wine's PATH (Wine has none), so that a whole build runs the
// launcher's real setup path: the command line of the manifest, the pseudo console, the job.
//
//   powershell.exe [options] -File SCRIPT [script arguments]
//
// Options before -File are ignored. SCRIPT (relative to the working folder) is not PowerShell:
// it holds one command a line, run in order; blank lines and lines starting with "#" are skipped.
//   say TEXT        prints TEXT and a line end; "\e" in it stands for ESC, "\a" for BEL, "\r"
//                   for a carriage return, "\t" for a tab, "\\" for a backslash
//   record FILE     writes the working folder, TRELLIC_LAUNCHER and each script argument into
//                   FILE, one "name=value" a line, UTF-8
//   launcher NAME   creates the file NAME in the working folder
//   tree N FILE     starts a chain of N sleeping processes, each the child of the one before,
//                   the first a child of this one; every process of the chain and this one
//                   append their process id to FILE
//   sleep MS        sleeps MS milliseconds
//   exit CODE       ends with CODE
// Without a standard output it writes to the console's screen (CONOUT$). At the end of the
// script it exits with 0. A script that cannot be read ends it with 100, an
// unknown command with 101.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& w) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
  return s;
}

std::wstring wide(const std::string& s) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::filesystem::path fsPath(const std::string& s) {
  return std::filesystem::path(wide(s));
}

// The standard output, or the console's screen when there is none: Windows gives a program
// started on a pseudo console with null standard handles (as the launcher starts the setup)
// the console's own, Wine leaves them null.
HANDLE output() {
  static HANDLE out = [] {
    HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (h && h != INVALID_HANDLE_VALUE) return h;
    return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }();
  return out;
}

// Through the console's wide call when the output is a console (the pseudo console), so that
// non-ASCII text does not depend on the console's code page.
void print(const std::string& text) {
  HANDLE out = output();
  DWORD mode = 0, n = 0;
  if (::GetConsoleMode(out, &mode)) {
    std::wstring w = wide(text);
    ::WriteConsoleW(out, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
  } else {
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  }
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'e' ? '\x1b' : c == 'a' ? '\a' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return out;
}

std::wstring ownPath() {
  std::wstring buf(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return buf;
}

void appendPid(const std::string& file) {
  std::ofstream f(fsPath(file), std::ios::binary | std::ios::app);
  f << ::GetCurrentProcessId() << '\n';
}

// The next link of a chain: "powershell.exe -Chain N FILE". The child stays in this process's
// job, as every process that a setup starts does.
void startLink(int n, const std::string& file) {
  std::wstring cmd =
      L"\"" + ownPath() + L"\" -Chain " + std::to_wstring(n) + L" \"" + wide(file) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
    std::exit(102);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
}

[[noreturn]] void chain(int n, const std::string& file) {
  appendPid(file);
  if (n > 1) startLink(n - 1, file);
  ::Sleep(600000);
  std::exit(0);
}

void record(const std::string& file, const std::vector<std::string>& args) {
  std::ofstream f(fsPath(file), std::ios::binary | std::ios::trunc);
  std::wstring cwd(32768, L'\0');
  cwd.resize(::GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
  f << "cwd=" << utf8(cwd) << '\n';
  const char* launcher = std::getenv("TRELLIC_LAUNCHER");
  f << "TRELLIC_LAUNCHER=" << (launcher ? launcher : "<unset>") << '\n';
  for (const auto& a : args) f << "arg=" << a << '\n';
}

int run(const std::string& script, const std::vector<std::string>& args) {
  std::ifstream in(fsPath(script), std::ios::binary);
  if (!in) return 100;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t blank = line.find(' ');
    std::string cmd = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (cmd == "say") {
      print(unescape(rest) + "\r\n");
    } else if (cmd == "record") {
      record(rest, args);
    } else if (cmd == "launcher") {
      std::ofstream(fsPath(rest), std::ios::binary) << "@echo off\r\n";
    } else if (cmd == "tree") {
      std::istringstream words(rest);
      int n = 0;
      std::string file;
      words >> n;
      std::getline(words >> std::ws, file);
      appendPid(file);
      if (n > 0) startLink(n, file);
    } else if (cmd == "sleep") {
      ::Sleep(static_cast<DWORD>(std::stoul(rest)));
    } else if (cmd == "exit") {
      return std::stoi(rest);
    } else {
      print("unknown command: " + cmd + "\r\n");
      return 101;
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"-Chain") chain(std::stoi(argv[2]), utf8(argv[3]));
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) != L"-File") continue;
    std::vector<std::string> args;
    for (int j = i + 2; j < argc; ++j) args.push_back(utf8(argv[j]));
    return run(utf8(argv[i + 1]), args);
  }
  print("no -File given\r\n");
  return 100;
}
