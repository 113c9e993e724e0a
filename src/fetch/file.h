#pragma once
// The files the download and the unpacker write, each owned by one object that closes it on
// every way out.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace trellic {

// Each class holds the system's handle as a number: a descriptor on POSIX systems, a HANDLE on
// Windows; -1 (INVALID_HANDLE_VALUE there) once it is closed.

// A file opened for writing from its start.
class outFile {
 public:
  // Creates `path` with `mode` (before the system's mask) or truncates it when it exists; never
  // waits on something that is not a regular file (a pipe, a device), which is an error. On
  // Windows a read-only file is made writable first: the unpack writes every file over.
  static Result<outFile> create(const std::string& path, unsigned mode);

  outFile(outFile&& o) noexcept;
  outFile& operator=(outFile&&) = delete;
  outFile(const outFile&) = delete;
  ~outFile();

  Status write(std::string_view data);
  // Gives the open file exactly the bits `mode`.
  Status setMode(unsigned mode);
  // Closes the file and reports the close's failure; the destructor closes silently.
  Status close();
  const std::string& path() const { return path_; }

 private:
  outFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;
  std::string path_;
  // The permission bits the file is known to have (POSIX): setMode leaves them as they are.
  unsigned modeNow_ = ~0u;
};

// A new file in the system's temporary folder, named after `pattern` with its "*" replaced by
// the process id, "-" and a unique random text ("trellic-*.zip" gives "trellic-4242-a8Xk3q.zip"),
// and locked while open, so that a later start can sweep what a killed launcher left
// (`sweepLeftovers`). The destructor closes it and then deletes it. While it is open, others
// may open it by its path for reading (the unpacker does).
class tempFile {
 public:
  static Result<tempFile> create(std::string_view pattern);

  tempFile(tempFile&& o) noexcept;
  tempFile& operator=(tempFile&&) = delete;
  tempFile(const tempFile&) = delete;
  ~tempFile();

  Status write(std::string_view data);
  const std::string& path() const { return path_; }

 private:
  tempFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::intptr_t handle_ = -1;
  std::string path_;
};

}  // namespace trellic
