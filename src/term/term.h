#pragma once
// The terminal host: runs one child program as if it sat in a terminal window, hands back the
// terminal's output as one byte stream, and stops the child together with every process it
// started. Also prepares hidden, windowless commands for the dialogs and shortcuts.
//
// This unit depends on nothing else of the program but the error values and the system layer
// beneath it (os/).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "term/cleaner.h"

namespace term {

using trellic::Error;
using trellic::Result;
using trellic::Status;

// One running child on a fresh terminal of 250 columns by 50 rows.
//
// Calling order: Start; Read in a loop until it returns an error (the end of the stream is the
// error "EOF"); Wait once. Kill may come at any moment from any thread, any number of times.
class Proc {
 public:
  struct Impl;
  explicit Proc(std::unique_ptr<Impl> impl);
  ~Proc();
  Proc(const Proc&) = delete;
  Proc& operator=(const Proc&) = delete;

  // The next bytes of the terminal output (blocks until some arrive). After the child has
  // exited and everything it wrote has been read: the error "EOF".
  Result<std::size_t> Read(char* p, std::size_t n);
  // Bytes sent to the terminal as keyboard input.
  Result<std::size_t> Write(const char* p, std::size_t n);
  // Blocks until the child has been released, closes both streams, returns the exit code:
  // never negative (a child ended by signal N gives 128 + N elsewhere than Windows).
  std::int64_t Wait();
  // Stops the child and every process in its group at once, and on Linux every descendant
  // besides (also one that left the group or the session); does nothing after its exit, so
  // what the child leaves running when it ends on its own stays. Elsewhere than Windows the
  // child's guard does the stopping, a moment after the call.
  void Kill();

  std::int64_t Pid = 0;

 private:
  std::unique_ptr<Impl> impl_;
};

// Starts `name` with `args` in the folder `dir`. A name with a slash (or backslash on Windows)
// that is not absolute is taken relative to `dir`; a bare name is looked up along PATH. On
// error nothing is left running or open.
//
// The child's tree does not outlive the launcher: on Windows its job is killed when the
// launcher's handle closes, elsewhere a guard process kills it when the launcher ends in any
// way. `inherit`, a descriptor (-1 for none), is kept open by the child and everything it
// starts (not on Windows, where the job does that work): a lock held through it stays held as
// long as any process of the tree runs.
Result<std::shared_ptr<Proc>> Start(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& args,
                                    std::intptr_t inherit = -1);

// A prepared, not yet started command that runs without a window (hidden on Windows).
class Cmd {
 public:
  Cmd(std::string name, std::vector<std::string> args);

  std::string name;
  std::vector<std::string> args;
  // Working folder; "" keeps the launcher's.
  std::string dir;
  // The whole environment as "NAME=value" entries; unset keeps the launcher's. A later entry
  // wins over an earlier one of the same name.
  std::optional<std::vector<std::string>> env;

  // Runs it and collects its standard output until it exits (standard error discarded). An
  // error when it cannot start ("exec: "x": executable file not found in $PATH") or does
  // not end with exit code 0 ("exit status 3").
  Result<std::string> Output() const;
  // Runs it and waits, output discarded; errors as Output.
  Status Run() const;
  // Starts it with standard input, output and error on the null device and returns at once;
  // the returned waiter blocks until it ends. An error when it cannot start.
  Result<std::shared_ptr<class Started>> StartDetached() const;
};

// A command started by Cmd::StartDetached.
class Started {
 public:
  virtual ~Started() = default;
  // Blocks until the program ends; returns its exit code.
  virtual std::int64_t Wait() = 0;
};

// Prepares `name` with `args` as a windowless command.
Cmd Command(std::string name, std::vector<std::string> args);

// The launcher's own environment as "NAME=value" entries.
std::vector<std::string> Environ();

}  // namespace term
