// The download's and the unpacker's files through the wide functions, so UTF-8 paths (long
// ones too) reach the disk unchanged. Windows has no permission bits: a mode without the
// owner's write bit makes the file read-only, every other bit is ignored.
#include <random>
#include <utility>

#include "base/paths.h"
#include "fetch/file.h"
#include "platform/folders.h"
#include "platform/win32.h"

namespace trellic {
namespace {

// Others may read, rename or delete the file while it is written: the unpacker opens the
// archive by its path with read and write sharing and no delete access.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(std::intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

std::intptr_t numberOf(HANDLE h) {
  return reinterpret_cast<std::intptr_t>(h);
}

bool readOnly(unsigned mode) {
  return (mode & 0200) == 0;
}

HANDLE openForWriting(const std::wstring& path, unsigned mode) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                       readOnly(mode) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Clears the read-only attribute of an existing file; false when there is none to clear.
bool makeWritable(const std::wstring& path) {
  DWORD attrs = ::GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY) ||
      !(attrs & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  attrs &= ~FILE_ATTRIBUTE_READONLY;
  return ::SetFileAttributesW(path.c_str(), attrs ? attrs : FILE_ATTRIBUTE_NORMAL) != 0;
}

// 64 random bits in hexadecimal, the unique part of a temporary file's name.
std::string randomText() {
  std::random_device rd;
  unsigned long long bits = (static_cast<unsigned long long>(rd()) << 32) ^ rd() ^
                            (static_cast<unsigned long long>(::GetCurrentProcessId()) << 16) ^
                            ::GetTickCount64();
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (char& c : out) {
    c = digits[bits & 15];
    bits >>= 4;
  }
  return out;
}

}  // namespace

Result<outFile> outFile::create(const std::string& path, unsigned mode) {
  auto w = widePath("open", path);
  if (!w) return w.error();
  os::Handle h(openForWriting(*w, mode));
  if (!h.valid()) {
    DWORD e = ::GetLastError();
    if (e != ERROR_ACCESS_DENIED || !makeWritable(*w)) return os::sysError("open", path, e);
    h.reset(openForWriting(*w, mode));
    if (!h.valid()) return os::sysError("open", path, ::GetLastError());
  }
  // OPEN_ALWAYS keeps what was there (CREATE_ALWAYS would refuse a hidden file), so the
  // truncation is a step of its own.
  if (!::SetEndOfFile(h.get())) return os::sysError("truncate", path, ::GetLastError());
  return outFile(numberOf(h.release()), path);
}

outFile::outFile(outFile&& o) noexcept
    : handle_(std::exchange(o.handle_, -1)), path_(std::move(o.path_)), modeNow_(o.modeNow_) {}

outFile::~outFile() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

Status outFile::write(std::string_view data) {
  return os::writeAll(handleOf(handle_), data, path_);
}

Status outFile::setMode(unsigned mode) {
  FILE_BASIC_INFO info{};
  if (!::GetFileInformationByHandleEx(handleOf(handle_), FileBasicInfo, &info, sizeof info)) {
    return os::sysError("chmod", path_, ::GetLastError());
  }
  DWORD attrs = readOnly(mode) ? (info.FileAttributes | FILE_ATTRIBUTE_READONLY)
                               : (info.FileAttributes & ~FILE_ATTRIBUTE_READONLY);
  // Zero would mean "leave the attributes as they are"; the times stay as they are at zero.
  info = FILE_BASIC_INFO{};
  info.FileAttributes = attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &info, sizeof info)) {
    return os::sysError("chmod", path_, ::GetLastError());
  }
  return {};
}

Status outFile::close() {
  if (!::CloseHandle(handleOf(std::exchange(handle_, -1)))) {
    return os::sysError("close", path_, ::GetLastError());
  }
  return {};
}

Result<tempFile> tempFile::create(std::string_view pattern) {
  size_t star = pattern.rfind('*');
  std::string prefix(pattern.substr(0, star == std::string_view::npos ? pattern.size() : star));
  std::string suffix(star == std::string_view::npos ? "" : pattern.substr(star + 1));
  const std::string dir = tempDir();
  for (int attempt = 0;; ++attempt) {
    // The process id lets a later start tell the leftover of a killed launcher from the file of
    // one that still runs.
    std::string path = joinPath(
        dir, prefix + std::to_string(::GetCurrentProcessId()) + "-" + randomText() + suffix);
    auto w = widePath("open", path);
    if (!w) return w.error();
    // Deleted by the destructor rather than on close: a handle that may delete on close makes
    // every other opener ask for delete sharing, which the unpacker does not.
    os::Handle h(::CreateFileW(w->c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
                               nullptr));
    if (h.valid()) return tempFile(numberOf(h.release()), std::move(path));
    DWORD e = ::GetLastError();
    if (e != ERROR_FILE_EXISTS || attempt == 99) return os::sysError("open", path, e);
  }
}

tempFile::tempFile(tempFile&& o) noexcept
    : handle_(std::exchange(o.handle_, -1)), path_(std::move(o.path_)) {}

tempFile::~tempFile() {
  if (handle_ == -1) return;
  ::CloseHandle(handleOf(handle_));
  if (auto w = widePath("delete", path_)) ::DeleteFileW(w->c_str());
}

Status tempFile::write(std::string_view data) {
  return os::writeAll(handleOf(handle_), data, path_);
}

}  // namespace trellic
