// The terminal host on Linux and macOS: the child runs on a pseudo terminal as the leader of a
// session and process group of its own, so that one signal to the group stops its whole tree.
// It runs below a small guard process of its own, which on Linux adopts the tree's orphans:
// Kill, and the launcher's end in any way (kill -9 included), make the guard end every
// descendant, also those that left the group or the session.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "os/env.h"
#include "os/error.h"
#include "os/handle_posix.h"
#include "term/pty_posix.h"
#include "term/term.h"
#include "term/tree_posix.h"

extern char** environ;

namespace term {
namespace {

constexpr unsigned short kColumns = 250;
constexpr unsigned short kRows = 50;

using os::Fd;

Result<std::pair<Fd, Fd>> makePipe() {
  int fds[2];
  if (sys::cloexecPipe(fds) != 0) return os::sysError("pipe", "", errno);
  return std::pair<Fd, Fd>(Fd(fds[0]), Fd(fds[1]));
}

Result<Fd> openNull() {
  Fd fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!fd.valid()) return os::sysError("open", "/dev/null", errno);
  return fd;
}

// ---- program lookup ----------------------------------------------------------------------

std::string currentDir() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// The folder a relative name is taken against: `dir`, made absolute, because the child only
// changes into `dir` after the program's path has been fixed.
std::string baseDir(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  return dir.empty() ? currentDir() : joinPath(currentDir(), dir);
}

// Why the file at `path` may not be run.
std::string whyNotRunnable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "stat " + path + ": " + os::errorText(errno);
  if (!S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) != 0 && errno != EACCES) {
    return os::errorText(errno);
  }
  return os::errorText(EACCES);
}

// A name with a slash is taken relative to `dir` unless absolute; a bare name along PATH, whose
// empty and relative entries are skipped.
Result<std::string> lookPath(const std::string& name, const std::string& dir) {
  if (name.find('/') == std::string::npos) {
    if (auto found = os::findProgram(name)) return *found;
    return Error("exec: \"" + name + "\": executable file not found in $PATH");
  }
  std::string path = name.front() == '/' ? name : joinPath(baseDir(dir), name);
  if (auto found = os::programFile(path)) return *found;
  return Error("exec: \"" + name + "\": " + whyNotRunnable(path));
}

// ---- starting a child ----------------------------------------------------------------------

// Texts prepared before fork, since the child may only make async-signal-safe calls.
class Words {
 public:
  explicit Words(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  char* const* get() const { return const_cast<char* const*>(ptrs_.data()); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// The environment with later entries winning over earlier ones of the same name.
std::vector<std::string> dedupe(const std::vector<std::string>& env) {
  std::map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < env.size(); ++i) last[env[i].substr(0, env[i].find('='))] = i;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < env.size(); ++i) {
    if (last[env[i].substr(0, env[i].find('='))] == i) out.push_back(env[i]);
  }
  return out;
}

struct Plan {
  std::string path;
  std::vector<std::string> args;  // without the program itself
  std::string dir;
  const std::vector<std::string>* env = nullptr;  // null: the launcher's own
  int in = -1, out = -1, err = -1;                // the child's standard streams
  bool newSession = false;
  int terminal = -1;  // with newSession: becomes the controlling terminal
  int inherit = -1;   // a descriptor the program keeps open
};

// What a forked child needs of its plan: plain values, since it may not touch the heap.
struct ChildPlan {
  int in = -1, out = -1, err = -1;
  bool newSession = false;
  int terminal = -1;
  int inherit = -1;
  pid_t parent = 0;  // set: the program ends when this parent does, where the system can
  const char* dir = "";
};

ChildPlan childPlan(const Plan& plan) {
  return ChildPlan{.in = plan.in,
                   .out = plan.out,
                   .err = plan.err,
                   .newSession = plan.newSession,
                   .terminal = plan.terminal,
                   .inherit = plan.inherit,
                   .dir = plan.dir.c_str()};
}

// What a forked child sends back: why it could not become the program, or, from the setup's
// guard, that the setup runs.
struct Report {
  int stage;  // 0: changing the folder, 1: exec, 2: the terminal, 3: the setup runs
  int code;   // the system's error number; for stage 3 the setup's process id
};
constexpr int kRunning = 3;

void sendReport(int report, Report r) {
  ssize_t ignored = ::write(report, &r, sizeof r);
  (void)ignored;
}

[[noreturn]] void failInChild(int report, int stage) {
  sendReport(report, Report{stage, errno});
  ::_exit(127);
}

// Every signal back to its default and none blocked, as a program expects to start.
void defaultSignals() {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  }
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void becomeProgram(ChildPlan plan, const char* path, char* const* argv,
                                char* const* envp, int report) {
  defaultSignals();
  if (plan.parent > 0 && !sys::endWithParent(plan.parent)) ::_exit(127);
  if (plan.newSession) ::setsid();
  if (plan.terminal >= 0 && ::ioctl(plan.terminal, TIOCSCTTY, 0) != 0) failInChild(report, 2);
  // Lift the sources above the standard numbers first, so no dup2 overwrites a later source.
  int src[3] = {plan.in, plan.out, plan.err};
  for (int* fd : {&src[0], &src[1], &src[2], &plan.inherit}) {
    if (*fd >= 0 && *fd < 3) *fd = ::fcntl(*fd, F_DUPFD_CLOEXEC, 3);
  }
  for (int target = 0; target < 3; ++target) {
    if (src[target] >= 0 && ::dup2(src[target], target) < 0) failInChild(report, 2);
  }
  if (plan.inherit >= 0 && ::fcntl(plan.inherit, F_SETFD, 0) != 0) failInChild(report, 2);
  if (plan.dir[0] != '\0' && ::chdir(plan.dir) != 0) failInChild(report, 0);
  ::execve(path, argv, envp);
  failInChild(report, 1);
}

// The texts of a start, prepared before fork, since the child may only make async-signal-safe
// calls.
struct Prepared {
  Words args;
  Words env;
};

Prepared prepare(const Plan& plan) {
  std::vector<std::string> argv{plan.path};
  argv.insert(argv.end(), plan.args.begin(), plan.args.end());
  std::vector<std::string> envList;
  if (plan.env) {
    envList = dedupe(*plan.env);
  } else {
    for (char** e = environ; e && *e; ++e) envList.emplace_back(*e);
  }
  return Prepared{Words(std::move(argv)), Words(std::move(envList))};
}

// Reads one report; false at the end of the stream (the writer went without a word).
bool readReport(int fd, Report& r) {
  ssize_t n;
  do {
    n = ::read(fd, &r, sizeof r);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof r);
}

Error startError(const Plan& plan, const Report& r) {
  if (r.stage == 0) return os::sysError("chdir", plan.dir, r.code);
  if (r.stage == 2) return os::sysError("fork/exec", plan.path + ": terminal", r.code);
  return os::sysError("fork/exec", plan.path, r.code);
}

// Forks and execs `plan`. A failure of the exec itself comes back through a close-on-exec
// pipe, so it is an error here instead of an exit code; the failed child is reaped.
Result<pid_t> launch(const Plan& plan) {
  const Prepared words = prepare(plan);
  const ChildPlan child = childPlan(plan);

  auto pipe = makePipe();
  if (!pipe) return pipe.error();
  auto& [readEnd, writeEnd] = *pipe;

  pid_t pid = ::fork();
  if (pid < 0) return os::sysError("fork/exec", plan.path, errno);
  if (pid == 0) {
    becomeProgram(child, plan.path.c_str(), words.args.get(), words.env.get(), writeEnd.get());
  }
  writeEnd.reset();

  Report r{};
  if (!readReport(readEnd.get(), r)) return pid;
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return startError(plan, r);
}

// 128 plus the signal's number for a child ended by a signal, as shells report it.
std::int64_t exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

std::int64_t reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return exitCode(status);
}

// ---- the pseudo terminal -----------------------------------------------------------------

struct Terminal {
  Fd master;
  Fd slave;
};

Result<Terminal> openTerminal() {
  Terminal t;
  t.master = Fd(sys::openMaster());
  if (!t.master.valid()) return os::sysError("open pseudo terminal", "", errno);
  if (::grantpt(t.master.get()) != 0) return os::sysError("grantpt", "", errno);
  if (::unlockpt(t.master.get()) != 0) return os::sysError("unlockpt", "", errno);
  std::string name = sys::slaveName(t.master.get());
  if (name.empty()) return os::sysError("ptsname", "", errno);
  t.slave = Fd(::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!t.slave.valid()) return os::sysError("open", name, errno);
  struct winsize size {};
  size.ws_col = kColumns;
  size.ws_row = kRows;
  if (::ioctl(t.slave.get(), TIOCSWINSZ, &size) != 0)
    return os::sysError("set terminal size", "", errno);
  int flags = ::fcntl(t.master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(t.master.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return os::sysError("set non-blocking", "", errno);
  }
  return t;
}

// ---- the setup's guard -------------------------------------------------------------------
//
// The setup is not the launcher's own child but that of a small guard, forked without exec: the
// guard adopts the orphans of the setup's tree where the system can, so that tree stays below
// it, and it holds the other end of a control socket. A byte on the socket (Kill), or its end
// (the launcher ended in any way: a crash, the out-of-memory killer, kill -9), makes the guard
// kill the whole tree. Once the setup ends by itself, the guard leaves with the setup's exit
// code and what the setup left running stays. Everything in the guard runs between a fork and
// its end with no exec: async-signal-safe calls only.

constexpr char kKillRequest = 'k';

// The write end of the guard's own pipe, which its SIGCHLD handler writes to.
int childSignal = -1;

void noteChild(int) {
  const int saved = errno;
  const char c = 0;
  ssize_t ignored = ::write(childSignal, &c, 1);
  (void)ignored;
  errno = saved;
}

// Whether `pid`, a child of the caller, has ended; it is not reaped.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Signals that would end the guard before its work is done: those of a terminal and its
// hang-up, and a plain request to terminate. Only SIGKILL ends it from outside.
void ignoreStopRequests() {
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::sigaction(sig, &ign, nullptr);
  }
}

// The pipe that wakes the guard's wait whenever a child of it changes; false when it cannot
// be made.
bool watchChildren(int& readEnd) {
  int fds[2];
  if (sys::cloexecPipe(fds) != 0) return false;
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  childSignal = fds[1];
  struct sigaction on {};
  on.sa_handler = noteChild;
  on.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &on, nullptr);
  readEnd = fds[0];
  return true;
}

// The setup's standard streams and folder come from `setup`; its report, once it runs or
// failed to, goes to `report`.
pid_t startSetup(ChildPlan setup, const char* path, char* const* argv, char* const* envp,
                 int report) {
  int exec[2];
  if (sys::cloexecPipe(exec) != 0) failInChild(report, 1);
  setup.parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) failInChild(report, 1);
  if (pid == 0) becomeProgram(setup, path, argv, envp, exec[1]);
  ::close(exec[1]);
  ::close(setup.terminal);
  if (setup.inherit >= 0) ::close(setup.inherit);
  Report r{};
  ssize_t n;
  do {
    n = ::read(exec[0], &r, sizeof r);
  } while (n < 0 && errno == EINTR);
  ::close(exec[0]);
  if (n == static_cast<ssize_t>(sizeof r)) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sendReport(report, r);
    ::_exit(127);
  }
  return pid;
}

void killTree(pid_t setup) {
  if (hasEnded(setup)) return;  // what it left running stays
  sys::killDescendants();
  // The setup is unreaped, so its number still names its group.
  ::kill(-setup, SIGKILL);
  ::kill(setup, SIGKILL);
}

[[noreturn]] void runGuard(ChildPlan setup, const char* path, char* const* argv, char* const* envp,
                           int control, int report) {
  defaultSignals();
  ignoreStopRequests();
  // Away from the launcher's terminal and process group: what ends those leaves the guard.
  ::setsid();
  sys::adoptOrphans();
  // Its own standard streams go to the null device; what it keeps is lifted above them first.
  const auto lift = [](int& fd) {
    if (fd >= 0 && fd < 3) fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  };
  lift(control);
  lift(report);
  lift(setup.inherit);
  const int terminal = setup.terminal;
  lift(setup.terminal);
  for (int* fd : {&setup.in, &setup.out, &setup.err}) {
    if (*fd == terminal) *fd = setup.terminal;
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) failInChild(report, 1);
  for (int target = 0; target < 3; ++target) {
    if (null != target) ::dup2(null, target);
  }
  const int keep[] = {control, report, setup.terminal, setup.inherit};
  sys::closeAllBut(keep, 4);
  int childChanged = -1;
  if (!watchChildren(childChanged)) failInChild(report, 1);

  const pid_t pid = startSetup(setup, path, argv, envp, report);
  sendReport(report, Report{kRunning, static_cast<int>(pid)});
  ::close(report);

  bool launcherGone = false;
  for (;;) {
    int status = 0;
    for (pid_t got; (got = ::waitpid(-1, &status, WNOHANG)) > 0;) {
      // Orphans it adopted are reaped on the way.
      if (got == pid) ::_exit(static_cast<int>(exitCode(status)));
    }
    pollfd fds[2] = {{childChanged, POLLIN, 0}, {launcherGone ? -1 : control, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    char buf[64];
    if (fds[0].revents != 0) {
      while (::read(childChanged, buf, sizeof buf) > 0) {
      }
    }
    if (fds[1].revents == 0) continue;
    const ssize_t n = ::read(control, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) launcherGone = true;
    killTree(pid);
  }
}

// The guard and the setup below it.
struct Guarded {
  pid_t guard = 0;
  pid_t setup = 0;
  Fd control;  // the launcher's end of the control socket
};

// Forks the guard, which starts `plan`; returns once the setup runs or has failed to start.
Result<Guarded> launchGuarded(const Plan& plan) {
  const Prepared words = prepare(plan);
  const ChildPlan setup = childPlan(plan);
  int pair[2];
  if (sys::controlPair(pair) != 0) return os::sysError("socketpair", "", errno);
  Fd control(pair[0]);
  Fd guardEnd(pair[1]);
  auto pipe = makePipe();
  if (!pipe) return pipe.error();
  auto& [readEnd, writeEnd] = *pipe;

  const pid_t guard = ::fork();
  if (guard < 0) return os::sysError("fork/exec", plan.path, errno);
  if (guard == 0) {
    runGuard(setup, plan.path.c_str(), words.args.get(), words.env.get(), guardEnd.get(),
             writeEnd.get());
  }
  guardEnd.reset();
  writeEnd.reset();

  Report r{};
  const bool told = readReport(readEnd.get(), r);
  if (told && r.stage == kRunning) {
    return Guarded{
        .guard = guard, .setup = static_cast<pid_t>(r.code), .control = std::move(control)};
  }
  reap(guard);
  if (!told) return Error("fork/exec " + plan.path + ": the setup's guard ended");
  return startError(plan, r);
}

}  // namespace

// ---- Proc --------------------------------------------------------------------------------

// What the waiter and Kill share; it outlives the Proc when the waiter is still running.
struct Child {
  Child(pid_t g, Fd c) : guard(g), control(std::move(c)) {}
  const pid_t guard;
  // Its end makes the guard kill the tree, so it stays open as long as the launcher runs.
  const Fd control;
  // Orders Kill against the waiter: the guard is asked to kill only while it runs.
  std::mutex mu;
  bool ended = false;  // mu
  bool done = false;   // mu; everything of the child has been released
  std::int64_t code = 0;
  std::condition_variable released;
};

struct Proc::Impl {
  Fd terminal;   // the master: read for output, written for input
  Fd exitWatch;  // becomes readable (end of pipe) once the child has exited
  std::shared_ptr<Child> child;
  bool exited = false;
  bool atEnd = false;
};

namespace {

// Waits for the guard's exit, which follows the setup's at once, without reaping, marks the
// child ended under its lock, then reaps it and closes `exitSignal` so that a reader blocked on
// the terminal wakes up. The guard leaves with the setup's exit code.
void waitForExit(std::shared_ptr<Child> child, Fd exitSignal) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child->guard), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> lock(child->mu);
    child->ended = true;
  }
  std::int64_t code = reap(child->guard);
  exitSignal.reset();
  {
    std::lock_guard<std::mutex> lock(child->mu);
    child->code = code;
    child->done = true;
  }
  child->released.notify_all();
}

}  // namespace

Proc::Proc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Proc::~Proc() = default;

Result<std::size_t> Proc::Read(char* p, std::size_t n) {
  Impl& im = *impl_;
  if (!im.terminal.valid()) return Error("read conout: file already closed");
  if (im.atEnd) return Error("EOF");
  for (;;) {
    ssize_t got = ::read(im.terminal.get(), p, n);
    if (got > 0) return static_cast<std::size_t>(got);
    // EIO: every holder of the terminal has closed it.
    if (got == 0 || errno == EIO || (errno == EAGAIN && im.exited)) {
      im.atEnd = true;
      return Error("EOF");
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return os::sysError("read conout", "", errno);
    // A process the child started may keep the terminal open after the child has exited;
    // the stream ends anyway once what is buffered has been read.
    pollfd fds[2] = {{im.terminal.get(), POLLIN, 0}, {im.exitWatch.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return os::sysError("poll conout", "", errno);
    if (fds[1].revents != 0) im.exited = true;
  }
}

Result<std::size_t> Proc::Write(const char* p, std::size_t n) {
  Impl& im = *impl_;
  if (!im.terminal.valid()) return Error("write conin: file already closed");
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(im.terminal.get(), p + done, n - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return os::sysError("write conin", "", errno);
    pollfd fds[2] = {{im.terminal.get(), POLLOUT, 0}, {im.exitWatch.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return os::sysError("poll conin", "", errno);
    if (fds[1].revents != 0) return Error("write conin: the program has ended");
  }
  return done;
}

std::int64_t Proc::Wait() {
  Child& c = *impl_->child;
  std::unique_lock<std::mutex> lock(c.mu);
  c.released.wait(lock, [&] { return c.done; });
  impl_->terminal.reset();
  impl_->exitWatch.reset();
  return c.code;
}

void Proc::Kill() {
  Child& c = *impl_->child;
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.ended) return;
  sys::sendByte(c.control.get(), kKillRequest);
}

Result<std::shared_ptr<Proc>> Start(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& args, std::intptr_t inherit) {
  auto path = lookPath(name, dir);
  if (!path) return path.error();
  auto term = openTerminal();
  if (!term) return term.error();
  auto watch = makePipe();
  if (!watch) return watch.error();

  Plan plan;
  plan.path = *path;
  plan.args = args;
  plan.dir = dir;
  plan.in = plan.out = plan.err = term->slave.get();
  plan.newSession = true;
  plan.terminal = term->slave.get();
  plan.inherit = static_cast<int>(inherit);
  auto started = launchGuarded(plan);
  if (!started) return started.error();
  // Only the child holds the terminal now, so the output ends when its last holder closes it.
  term->slave.reset();

  const pid_t guard = started->guard;
  auto child = std::make_shared<Child>(guard, std::move(started->control));
  try {
    std::thread(waitForExit, child, std::move(watch->second)).detach();
  } catch (const std::system_error& e) {
    child.reset();  // the end of the control socket: the guard kills the tree and leaves
    reap(guard);
    return Error(std::string("start the waiter: ") + e.what());
  }
  auto impl = std::make_unique<Proc::Impl>();
  impl->terminal = std::move(term->master);
  impl->exitWatch = std::move(watch->first);
  impl->child = std::move(child);
  auto proc = std::make_shared<Proc>(std::move(impl));
  proc->Pid = started->setup;
  return proc;
}

// ---- Cmd ---------------------------------------------------------------------------------

namespace {

std::string exitError(std::int64_t code) {
  return "exit status " + std::to_string(code);
}

// Runs `cmd` with its output into `out` (or the null device) and waits for it.
Result<std::int64_t> runCommand(const Cmd& cmd, std::string* out) {
  auto path = lookPath(cmd.name, cmd.dir);
  if (!path) return path.error();
  auto null = openNull();
  if (!null) return null.error();
  Plan plan;
  plan.path = *path;
  plan.args = cmd.args;
  plan.dir = cmd.dir;
  plan.env = cmd.env ? &*cmd.env : nullptr;
  plan.in = plan.out = plan.err = null->get();
  Fd readEnd;
  if (out) {
    auto pipe = makePipe();
    if (!pipe) return pipe.error();
    readEnd = std::move(pipe->first);
    auto pid = [&] {
      Fd writeEnd = std::move(pipe->second);
      plan.out = writeEnd.get();
      return launch(plan);
    }();
    if (!pid) return pid.error();
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
      if (n > 0) {
        out->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    return reap(*pid);
  }
  auto pid = launch(plan);
  if (!pid) return pid.error();
  return reap(*pid);
}

class StartedPosix : public Started {
 public:
  explicit StartedPosix(pid_t pid) : pid_(pid) {}
  std::int64_t Wait() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reaped_) {
      code_ = reap(pid_);
      reaped_ = true;
    }
    return code_;
  }

 private:
  pid_t pid_;
  std::mutex mu_;
  bool reaped_ = false;
  std::int64_t code_ = 0;
};

}  // namespace

Result<std::string> Cmd::Output() const {
  std::string out;
  auto code = runCommand(*this, &out);
  if (!code) return code.error();
  if (*code != 0) return Error(exitError(*code));
  return out;
}

Status Cmd::Run() const {
  auto code = runCommand(*this, nullptr);
  if (!code) return code.error();
  if (*code != 0) return Error(exitError(*code));
  return {};
}

// The started program gets a session of its own: it lives on independent of the launcher and
// of any terminal the launcher was started from.
Result<std::shared_ptr<Started>> Cmd::StartDetached() const {
  auto path = lookPath(name, dir);
  if (!path) return path.error();
  auto null = openNull();
  if (!null) return null.error();
  Plan plan;
  plan.path = *path;
  plan.args = args;
  plan.dir = dir;
  plan.env = env ? &*env : nullptr;
  plan.in = plan.out = plan.err = null->get();
  plan.newSession = true;
  auto pid = launch(plan);
  if (!pid) return pid.error();
  return std::shared_ptr<Started>(std::make_shared<StartedPosix>(*pid));
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace term
