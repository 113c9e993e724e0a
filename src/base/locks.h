#pragma once
// Lock rules that the compiler checks. Clang's -Wthread-safety reads these marks: a field
// GUARDED_BY(mu) may be touched only while `mu` is held, a function that REQUIRES(mu) may be
// called only with it held, and one that EXCLUDES(mu) only without it. Other compilers see
// nothing. The standard mutex carries no marks in libstdc++, so the record's lock is the small
// `mutex` below, held through `mutexLock`.
#include <mutex>

#if defined(__clang__)
#define TRELLIC_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TRELLIC_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TRELLIC_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TRELLIC_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TRELLIC_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) TRELLIC_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TRELLIC_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TRELLIC_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TRELLIC_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TRELLIC_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))

namespace trellic {

// A std::mutex that the analysis knows as a lock. It also meets the standard's Lockable
// requirements, so std::unique_lock can hold it where a lock must be dropped and taken again.
class CAPABILITY("mutex") mutex {
 public:
  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  std::mutex m_;
};

// Holds `m` for the rest of the scope.
class SCOPED_CAPABILITY mutexLock {
 public:
  explicit mutexLock(mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
  ~mutexLock() RELEASE() { m_.unlock(); }
  mutexLock(const mutexLock&) = delete;
  mutexLock& operator=(const mutexLock&) = delete;

 private:
  mutex& m_;
};

}  // namespace trellic
