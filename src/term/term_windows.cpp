// The terminal host on Windows: the child runs on a pseudo console, its process tree is held in
// a job object, and its output arrives through a pipe that ends once the console is closed.
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "os/error.h"
#include "os/handle_windows.h"
#include "os/wide_windows.h"
#include "term/job_windows.h"
#include "term/process_windows.h"
#include "term/quote.h"
#include "term/term.h"

namespace term {
namespace {

constexpr SHORT kColumns = 250;
constexpr SHORT kRows = 50;
// Spelled out here: older headers lack the pseudo-console attribute.
constexpr DWORD_PTR kAttributePseudoConsole = 0x00020016;
constexpr DWORD kStoppedExitCode = 1;

static_assert(sizeof(void*) != 8 || sizeof(STARTUPINFOEXW) == 112);

// ---- the pseudo console ------------------------------------------------------------------

// The pseudo-console calls, looked up at run time: systems before Windows 10 1809 lack them.
using ConsoleHandle = void*;
using CreateConsoleFn = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, ConsoleHandle*);
using CloseConsoleFn = void(WINAPI*)(ConsoleHandle);

struct ConsoleApi {
  CreateConsoleFn create = nullptr;
  CloseConsoleFn close = nullptr;
};

template <class Fn>
Fn procedure(HMODULE module, const char* name) {
  FARPROC p = module ? ::GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

const ConsoleApi& consoleApi() {
  static const ConsoleApi api = [] {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    ConsoleApi a;
    a.create = procedure<CreateConsoleFn>(kernel, "CreatePseudoConsole");
    a.close = procedure<CloseConsoleFn>(kernel, "ClosePseudoConsole");
    return a;
  }();
  return api;
}

void closeConsole(ConsoleHandle h) {
  if (h && consoleApi().close) consoleApi().close(h);
}

// Owns a pseudo console.
class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { reset(); }
  ConsoleHandle get() const { return h_; }
  ConsoleHandle release() { return std::exchange(h_, nullptr); }
  void reset(ConsoleHandle h = nullptr) {
    closeConsole(h_);
    h_ = h;
  }

 private:
  ConsoleHandle h_ = nullptr;
};

}  // namespace

// ---- Proc --------------------------------------------------------------------------------

// What the waiter and Kill share; it outlives the Proc while the waiter runs.
struct Child {
  std::mutex mu;         // orders Kill against the waiter's clean-up
  bool ended = false;    // mu
  HANDLE job = nullptr;  // mu; nullptr when the system refused a job
  HANDLE process = nullptr;
  ConsoleHandle console = nullptr;
  DWORD pid = 0;
  std::uint32_t code = 0;  // mu, set before done
  bool done = false;       // mu
  std::condition_variable released;
};

struct Proc::Impl {
  os::Handle conin;   // the console's keyboard: written, never read by the launcher
  os::Handle conout;  // the console's screen output
  std::shared_ptr<Child> child;
};

namespace {

void waitForExit(std::shared_ptr<Child> c) {
  ::WaitForSingleObject(c->process, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(c->process, &code)) code = 0;
  {
    std::lock_guard<std::mutex> lock(c->mu);
    c->ended = true;
    if (c->job) {
      // Processes the child left running must survive the closing of the job.
      (void)setJobLimits(c->job, false);
      ::CloseHandle(c->job);
      c->job = nullptr;
    }
  }
  ::CloseHandle(c->process);
  c->process = nullptr;
  // Lets the output pipe end once its remaining bytes have been read.
  closeConsole(c->console);
  c->console = nullptr;
  {
    std::lock_guard<std::mutex> lock(c->mu);
    c->code = code;
    c->done = true;
  }
  c->released.notify_all();
}

// What a failing Start closes, in this order.
struct Opened {
  os::Handle conin;
  os::Handle conout;
  Console console;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    conin.reset();
    conout.reset();
    console.reset();
  }
};

}  // namespace

Proc::Proc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Proc::~Proc() = default;

Result<std::size_t> Proc::Read(char* p, std::size_t n) {
  if (!impl_->conout.valid()) return Error("read conout: file already closed");
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, MAXDWORD));
  DWORD got = 0;
  if (!::ReadFile(impl_->conout.get(), p, want, &got, nullptr)) {
    const int e = os::lastError();
    if (e == ERROR_BROKEN_PIPE) return Error("EOF");
    return os::sysError("read conout", "", e);
  }
  if (got == 0 && n > 0) return Error("EOF");
  return static_cast<std::size_t>(got);
}

Result<std::size_t> Proc::Write(const char* p, std::size_t n) {
  if (!impl_->conin.valid()) return Error("write conin: file already closed");
  std::size_t done = 0;
  while (done < n) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, MAXDWORD));
    if (!::WriteFile(impl_->conin.get(), p + done, want, &put, nullptr)) {
      return os::sysError("write conin", "", os::lastError());
    }
    done += put;
  }
  return done;
}

std::int64_t Proc::Wait() {
  Child& c = *impl_->child;
  std::unique_lock<std::mutex> lock(c.mu);
  c.released.wait(lock, [&] { return c.done; });
  impl_->conin.reset();
  impl_->conout.reset();
  return static_cast<std::int64_t>(c.code);
}

void Proc::Kill() {
  Child& c = *impl_->child;
  std::lock_guard<std::mutex> lock(c.mu);
  if (c.ended) return;
  if (c.job) {
    ::TerminateJobObject(c.job, kStoppedExitCode);
    return;
  }
  (void)Command("taskkill", {"/T", "/F", "/PID", std::to_string(c.pid)}).Run();
}

// `inherit` stays unused: the job's kill-on-close ends the tree with the launcher, and no handle
// is inherited.
Result<std::shared_ptr<Proc>> Start(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& args, std::intptr_t) {
  auto path = lookPath(name, dir);
  if (!path) return path.error();
  auto line = os::toWide(detail::commandLine(*path, args));
  if (!line) return Error("exec: \"" + name + "\": " + line.error().text());
  auto wdir = os::toWide(dir);
  if (!wdir) return Error("chdir " + dir + ": " + wdir.error().text());

  os::Handle consoleIn, conin, conout, consoleOut;
  if (auto st = makePipe(consoleIn, conin, nullptr); !st.ok()) return st.error();
  if (auto st = makePipe(conout, consoleOut, nullptr); !st.ok()) return st.error();

  Opened opened;
  std::string noConsole;
  const ConsoleApi& api = consoleApi();
  if (!api.create || !api.close) {
    noConsole = os::errorText(ERROR_PROC_NOT_FOUND);
  } else {
    ConsoleHandle h = nullptr;
    HRESULT hr = api.create(COORD{kColumns, kRows}, consoleIn.get(), consoleOut.get(), 0, &h);
    if (SUCCEEDED(hr)) {
      opened.console.reset(h);
    } else {
      noConsole = os::errorText(static_cast<int>(hr));
    }
  }
  // The console holds its own references to its two ends.
  consoleIn.reset();
  consoleOut.reset();
  opened.conin = std::move(conin);
  opened.conout = std::move(conout);
  if (!opened.console.get()) {
    return Error("no pseudo console (Windows 10 1809 or later is needed): " + noConsole);
  }

  // From here on every failure closes conin, conout and the console through `opened`.
  AttributeList attrs;
  if (auto st = attrs.init(1); !st.ok()) return st.error();
  if (auto st = attrs.set(kAttributePseudoConsole, opened.console.get(), sizeof(ConsoleHandle));
      !st.ok()) {
    return st.error();
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.lpAttributeList = attrs.get();
  PROCESS_INFORMATION pi{};
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (!::CreateProcessW(nullptr, line->data(), nullptr, nullptr, FALSE, flags, nullptr,
                        wdir->empty() ? nullptr : wdir->c_str(), &si.StartupInfo, &pi)) {
    return systemError(name);
  }
  os::Handle process(pi.hProcess);
  os::Handle thread(pi.hThread);
  // Suspended until it is in the job, so that everything it starts lands in the job too.
  os::Handle job(newJob(pi.hProcess));
  if (::ResumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
    Error e = systemError();
    ::TerminateProcess(pi.hProcess, kStoppedExitCode);
    thread.reset();
    process.reset();
    job.reset();
    return e;
  }
  thread.reset();

  auto child = std::make_shared<Child>();
  child->pid = pi.dwProcessId;
  child->process = process.get();
  child->job = job.get();
  child->console = opened.console.get();
  try {
    std::thread(waitForExit, child).detach();
  } catch (const std::system_error& e) {
    if (job.valid()) ::TerminateJobObject(job.get(), kStoppedExitCode);
    ::TerminateProcess(process.get(), kStoppedExitCode);
    return Error(std::string("start the waiter: ") + e.what());
  }
  // The waiter owns these now.
  process.release();
  job.release();
  opened.console.release();

  auto impl = std::make_unique<Proc::Impl>();
  impl->conin = std::move(opened.conin);
  impl->conout = std::move(opened.conout);
  impl->child = std::move(child);
  auto proc = std::make_shared<Proc>(std::move(impl));
  proc->Pid = static_cast<std::int64_t>(pi.dwProcessId);
  return proc;
}

}  // namespace term
