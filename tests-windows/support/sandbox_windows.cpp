// The sandbox of the Windows test programs: the user's folders (USERPROFILE, AppData, TEMP)
// point into a fresh temporary folder that is removed at exit, as HOME, XDG_CONFIG_HOME and
// TMPDIR do on the other systems.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "base/paths.h"
#include "support/sandbox.h"
#include "support/wine.h"

namespace fs = std::filesystem;

namespace testing_support {
namespace {

fs::path makeRoot() {
  wchar_t buf[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) std::abort();
  fs::path dir =
      fs::path(std::wstring(buf, n)) / ("trellic-test-" + std::to_string(::GetCurrentProcessId()) +
                                        "-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  return dir;
}

void removeRoot() {
  std::error_code ec;
  fs::remove_all(sandboxRoot(), ec);
}

std::string utf8(const fs::path& p) {
  return trellic::pathText(p);
}

std::wstring wide(const char* s) {
  int n = ::MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  w.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return w;
}

}  // namespace

// Never destroyed: the removal at exit still needs it.
const fs::path& sandboxRoot() {
  static const fs::path& root = *[] {
    auto* r = new fs::path(makeRoot());
    std::atexit(removeRoot);
    for (const char* sub : {"home", "config", "tmp"}) fs::create_directories(*r / sub);
    setEnv("USERPROFILE", utf8(*r / "home").c_str());
    setEnv("AppData", utf8(*r / "config").c_str());
    setEnv("TEMP", utf8(*r / "tmp").c_str());
    setEnv("TMP", utf8(*r / "tmp").c_str());
    setEnv("HOME", utf8(*r / "home").c_str());
    setEnv("XDG_CONFIG_HOME", utf8(*r / "config").c_str());
    setEnv("TMPDIR", utf8(*r / "tmp").c_str());
    setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_RAW_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
    return r;
  }();
  return root;
}

fs::path freshDir(const std::string& hint) {
  static std::atomic<int> n{0};
  fs::path p = sandboxRoot() / "work" / trellic::fsPath(hint + "-" + std::to_string(n++));
  fs::create_directories(p);
  return p;
}

void writeFile(const fs::path& p, const std::string& data) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << data;
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Both the process environment block (what children inherit) and the C runtime's copy.
void setEnv(const char* name, const char* value) {
  std::wstring n = wide(name);
  if (value) {
    std::wstring v = wide(value);
    ::SetEnvironmentVariableW(n.c_str(), v.c_str());
    ::_wputenv_s(n.c_str(), v.c_str());
  } else {
    ::SetEnvironmentVariableW(n.c_str(), nullptr);
    ::_wputenv_s(n.c_str(), L"");
  }
}

bool underWine() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring programDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(std::wstring(buf, n)).parent_path().wstring();
}

}  // namespace testing_support

int main(int argc, char** argv) {
  // Under Wine a child on a pseudo console that takes over its parent's standard handles gets
  // the console's only when the parent's own are console handles, and a test program run by
  // CTest has pipes there. Windows needs nothing of the kind, and the launcher never does this.
  if (testing_support::underWine()) {
    ::FreeConsole();
    ::AllocConsole();
  }
  testing_support::sandboxRoot();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
