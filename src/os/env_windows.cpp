/*
 * Reads and sets environment variables as UTF-8 over the wide Windows calls, and finds programs by
 * PATH and PATHEXT. findProgram splits PATH, keeps the absolute entries and passes each joined
 * path to the two-argument programFile, which tries the extensions in order. The one-argument
 * programFile does the same for a single path.
 */
#include <windows.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "os/env.h"
#include "os/wide_windows.h"

namespace os {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// A drive path ("C:\x") or a share ("\\server\x"); "C:x" and "\x" depend on the current drive
// and folder.
bool isAbsolute(std::string_view p) {
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) return true;
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
         isSeparator(p[2]);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extensions of PATHEXT, lower case, each with its dot.
std::vector<std::string> pathExtensions() {
  std::string list = lower(environmentValue("PATHEXT"));
  if (list.empty()) list = ".com;.exe;.bat;.cmd";
  std::vector<std::string> exts;
  std::size_t from = 0;
  while (from <= list.size()) {
    // Without a further semicolon this is the list's size, so `from` ends one past it and the loop
    // stops. ".com;;exe" gives ".com" and ".exe".
    const std::size_t semi = std::min(list.find(';', from), list.size());
    std::string e = list.substr(from, semi - from);
    from = semi + 1;
    if (e.empty()) continue;
    exts.push_back(e.front() == '.' ? e : "." + e);
  }
  return exts;
}

bool isFile(const std::string& path) {
  auto w = toWide(path);
  if (!w) return false;
  const DWORD a = ::GetFileAttributesW(w->c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The dot must come after the last separator: "C:\v1.2\tool" has no extension, its dot belongs to
// the folder.
bool hasExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t sep = path.find_last_of(":\\/");
  return dot != std::string::npos && (sep == std::string::npos || sep < dot);
}

std::optional<std::string> programFile(const std::string& path,
                                       const std::vector<std::string>& exts) {
  // A path without an extension is never accepted as it stands. One with an extension is tried
  // first as given, then with each of `exts` added, so "tool.v2" can still find "tool.v2.exe".
  if (hasExtension(path) && isFile(path)) return path;
  for (const auto& e : exts) {
    if (isFile(path + e)) return path + e;
  }
  return std::nullopt;
}

}  // namespace

std::string environmentValue(std::string_view name) {
  auto w = toWide(name);
  if (!w || w->empty()) return "";
  std::vector<wchar_t> buf(256);
  for (;;) {
    const DWORD n =
        ::GetEnvironmentVariableW(w->c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return fromWide(std::wstring_view(buf.data(), n));
    // When the buffer is too small, `n` counts the closing null: a value of 300 characters gives
    // 301, and the next call returns 300, which fits. It loops because the value may grow between
    // calls.
    buf.resize(n);
  }
}

// Children get the process environment block (SetEnvironmentVariableW); getenv reads the C
// runtime's own copy, which would go stale without the second call.
void setEnvironment(const std::string& name, const std::string& value) {
  auto n = toWide(name);
  auto v = toWide(value);
  // A name or value that can't be converted, or an empty name, leaves both copies unchanged, and
  // the caller isn't told.
  if (!n || !v || n->empty()) return;
  ::SetEnvironmentVariableW(n->c_str(), v->c_str());
  ::_wputenv_s(n->c_str(), v->c_str());
}

std::optional<std::string> programFile(const std::string& path) {
  return programFile(path, pathExtensions());
}

std::optional<std::string> findProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Read once, so that every folder is searched with the same extensions.
  const auto exts = pathExtensions();
  const std::string path = environmentValue("PATH");
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t semi = std::min(path.find(';', from), path.size());
    std::string entry = path.substr(from, semi - from);
    from = semi + 1;
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    // Comes after the quotes are stripped, since an entry of just two quotes is empty only then.
    if (entry.empty() || !isAbsolute(entry)) continue;
    if (!isSeparator(entry.back())) entry += '\\';
    if (auto found = programFile(entry + name, exts)) return found;
  }
  return std::nullopt;
}

}  // namespace os
