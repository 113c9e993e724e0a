#pragma once
// Stand-ins for the desktop's programs (zenity, kdialog, xdg-open, xdg-user-dir), put alone on
// the test program's PATH so that no real dialog or handler ever runs. Each one records its
// arguments, PICK_TITLE and working folder, prints `<name>.reply` when present and exits with
// the number in `<name>.status` (0 when absent); `<name>.done` appears last.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"

namespace fakes {

class Desktop {
 public:
  // Makes the folder and puts it alone on PATH, which is restored by the destructor.
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // Installs the stand-in for `name`.
  void add(const std::string& name);
  void reply(const std::string& name, const std::string& text);
  void status(const std::string& name, int code);

  // What the last run of `name` recorded; waits up to a minute for it to finish.
  bool waitDone(const std::string& name);
  std::vector<std::string> args(const std::string& name);
  std::string title(const std::string& name);
  std::string pwd(const std::string& name);
  // Forgets the last run, so that waitDone waits for the next one.
  void forget(const std::string& name);

  std::filesystem::path dir;

 private:
  std::string oldPath_;
};

// Polls `ready` until it holds or a minute has passed.
bool eventually(const std::function<bool()>& ready);

// Waits until the UI queue holds at least `n` actions; then runs everything queued.
bool waitQueued(trellic::App& app, size_t n);
void runQueued(trellic::App& app);

}  // namespace fakes
