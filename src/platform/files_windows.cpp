// File writes through the wide functions, so UTF-8 paths reach the disk unchanged. Windows has
// no permission bits: a mode without the owner's write bit makes the file read-only, every
// other bit is ignored.
#include <random>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/win32.h"

namespace trellic {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool readOnly(unsigned mode) {
  return (mode & 0200) == 0;
}

DWORD attributesFor(unsigned mode) {
  return readOnly(mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// Errors name `shown`, which is `path` unless the file stands in for another one.
Result<os::Handle> openFile(const std::string& path, DWORD access, DWORD disposition,
                            DWORD attributes, const std::string* shown = nullptr) {
  const std::string& named = shown ? *shown : path;
  auto w = widePath("open", path);
  if (!w) return os::sysError("open", named, ERROR_INVALID_PARAMETER);
  os::Handle h(
      ::CreateFileW(w->c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr));
  if (!h.valid()) return os::sysError("open", named, ::GetLastError());
  return h;
}

// Asked through the wide form, which may be too long for the standard library's calls.
bool folderAt(const std::wstring& path) {
  DWORD a = ::GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string tempNameBeside(const std::string& path) {
  return path + ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(std::random_device{}());
}

// Writes the temporary file `tmp` that stands in for `path`; errors name `path`, the file the
// user knows.
Status writeTemp(const std::string& tmp, const std::string& path, std::string_view data) {
  auto h = openFile(tmp, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, &path);
  if (!h) return h.error();
  if (auto st = os::writeAll(h->get(), data, path); !st) return st;
  if (!::FlushFileBuffers(h->get())) return os::sysError("sync", path, ::GetLastError());
  if (!::CloseHandle(h->release())) return os::sysError("close", path, ::GetLastError());
  return {};
}

}  // namespace

Status appendFile(const std::string& path, std::string_view data, unsigned mode) {
  // Append access alone makes every write land at the end, even with other writers.
  auto h = openFile(path, FILE_APPEND_DATA, OPEN_ALWAYS, attributesFor(mode));
  if (!h) return h.error();
  DWORD n = 0;
  if (!::WriteFile(h->get(), data.data(), static_cast<DWORD>(data.size()), &n, nullptr)) {
    return os::sysError("write", path, ::GetLastError());
  }
  return {};
}

Status writeFileWhole(const std::string& path, std::string_view data, unsigned mode) {
  auto h = openFile(path, GENERIC_WRITE, CREATE_ALWAYS, attributesFor(mode));
  if (!h) return h.error();
  if (auto st = os::writeAll(h->get(), data, path); !st) return st;
  if (!::CloseHandle(h->release())) return os::sysError("close", path, ::GetLastError());
  return {};
}

Status writeFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  auto target = widePath("rename", path);
  if (!target) return target.error();
  const std::string tmp = tempNameBeside(path);
  const std::wstring wideTmp = *widePath("rename", tmp);
  Status st = writeTemp(tmp, path, data);
  // MoveFileEx with REPLACE_EXISTING swaps the whole file in one step; a read-only target
  // refuses it, so the attribute goes on only after the move.
  if (st && !::MoveFileExW(wideTmp.c_str(), target->c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    st = os::sysError("rename", path, ::GetLastError());
  }
  if (!st) {
    ::DeleteFileW(wideTmp.c_str());
    return st;
  }
  if (readOnly(mode)) return setMode(path, mode);
  return {};
}

Status setMode(const std::string& path, unsigned mode) {
  auto p = widePath("chmod", path);
  if (!p) return p.error();
  DWORD attrs = ::GetFileAttributesW(p->c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return os::sysError("chmod", path, ::GetLastError());
  attrs = readOnly(mode) ? (attrs | FILE_ATTRIBUTE_READONLY) : (attrs & ~FILE_ATTRIBUTE_READONLY);
  if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(p->c_str(), attrs)) {
    return os::sysError("chmod", path, ::GetLastError());
  }
  return {};
}

Status makeDirs(const std::string& path, unsigned mode) {
  std::string p = cleanPath(path);
  auto w = widePath("mkdir", p);
  if (!w) return w.error();
  if (folderAt(*w)) return {};
  std::string parent = dirName(p);
  if (parent != p) {
    if (auto st = makeDirs(parent, mode); !st) return st;
  }
  if (!::CreateDirectoryW(w->c_str(), nullptr)) {
    DWORD e = ::GetLastError();
    if (e != ERROR_ALREADY_EXISTS) return os::sysError("mkdir", p, e);
  }
  if (!folderAt(*w)) return os::sysError("mkdir", p, ERROR_DIRECTORY);
  return {};
}

Result<std::string> readWholeFile(const std::string& path) {
  auto h = openFile(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (!h) return h.error();
  // A named pipe or a device ("\\.\pipe\x", "CON") would hold the read for good.
  if (::GetFileType(h->get()) != FILE_TYPE_DISK) {
    return Error("open " + path + ": not a regular file");
  }
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h->get(), buf, sizeof buf, &n, nullptr)) {
      return os::sysError("read", path, ::GetLastError());
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

bool removeIfAbandoned(const std::string& path, long pid) {
  if (pid <= 0) return false;
  os::Handle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (process.valid()) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE) return false;
  } else if (::GetLastError() != ERROR_INVALID_PARAMETER) {
    return false;  // it exists, but this user may not look at it
  }
  auto w = os::toWide(path);
  return w && ::DeleteFileW(w->c_str());
}

}  // namespace trellic
