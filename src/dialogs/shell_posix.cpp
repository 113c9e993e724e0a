/*
 * Starts an opener program detached and turns an early failure into an error. openWith leaves the
 * child to a background thread, which waits for its end and stores the exit code in a shared
 * Verdict; the caller waits on the same Verdict for the grace period at most. xdgOpenWords is a
 * translator of exit codes that can be passed to openWith.
 */
#include "dialogs/shell_posix.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "base/paths.h"
#include "platform/fatal.h"
#include "term/term.h"

namespace trellic {
namespace {

// The opener's exit code, handed from its reaper to the caller that may have stopped waiting.
class Verdict {
 public:
  void set(std::int64_t code) {
    std::lock_guard<std::mutex> lock(mu_);
    code_ = code;
    cv_.notify_all();
  }
  std::optional<std::int64_t> waitFor(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate also covers a code stored before the wait began, and spurious wake-ups. On a
    // timeout code_ is still empty.
    cv_.wait_for(lock, d, [this] { return code_.has_value(); });
    return code_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::int64_t> code_;
};

}  // namespace

Status openWith(const std::string& opener, const std::string& p, const std::string& dir,
                std::chrono::milliseconds grace, const openerWords& words) {
  term::Cmd c = term::Command(opener, {p});
  c.dir = dir;
  auto started = c.StartDetached();
  if (!started) return started.error();
  // Shared ownership, because the reaper may store the code long after this call has stopped
  // waiting and returned.
  auto verdict = std::make_shared<Verdict>();
  goPlain([child = *started, verdict] { verdict->set(child->Wait()); });
  auto code = verdict->waitFor(grace);
  if (!code || *code == 0) return {};
  if (words) {
    if (std::string said = words(*code, p); !said.empty()) return Error(said);
  }
  return Error(opener + ": exit status " + std::to_string(*code));
}

std::string xdgOpenWords(std::int64_t code, const std::string& p) {
  switch (code) {
    case 1:
      return "xdg-open did not understand its command line";
    case 2:
      return "it does not exist";
    case 3: {
      if (isDir(p)) return "no program is set to open folders";
      if (p.rfind("https://", 0) == 0 || p.rfind("http://", 0) == 0)
        return "no program is set to open web pages";
      const std::string ext = extension(baseName(p));
      if (ext.empty()) return "no program is set to open this file";
      return "no program is set to open " + ext + " files";
    }
    case 4:
      return "the program set to open it failed";
    default:
      // Makes openWith fall back to its plain wording, such as "xdg-open: exit status 127".
      return "";
  }
}

}  // namespace trellic
