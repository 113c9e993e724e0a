#pragma once
// An exclusive lock that other processes see: held through a file, released by the system when
// the owner closes it or ends in any way (a crash and kill -9 included).
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace trellic {

class fileLock {
 public:
  // Creates `path` when missing and takes its lock without waiting. The result holds the lock,
  // or holds nothing (`held()` false) when another process (or another open of the file in
  // this one) has it. An error when the file cannot be opened. The file is not inherited by
  // the programs the launcher starts.
  static Result<fileLock> take(const std::string& path);

  fileLock() = default;
  fileLock(fileLock&& o) noexcept;
  fileLock& operator=(fileLock&& o) noexcept;
  fileLock(const fileLock&) = delete;
  fileLock& operator=(const fileLock&) = delete;
  ~fileLock() { release(); }

  bool held() const { return handle_ != kNone; }
  // Lets go of the lock now, also where a program started with the descriptor still has it;
  // the file stays for the next taker.
  void release();
  // The lock's descriptor (a handle on Windows), for a program that is to hold the lock with
  // its whole tree (see term::Start).
  std::intptr_t native() const { return handle_; }
  // Writes this process's id as the file's whole content, for whoever finds the lock taken.
  // Not on Windows, where the lock's byte cannot be read while it is held.
  Status markOwner();

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit fileLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kNone;  // a descriptor, or a Windows handle
};

// The process ids that have the file at `path` open, where the system tells them (Linux);
// empty elsewhere or when none does.
std::vector<long> openedBy(const std::string& path);

}  // namespace trellic
