// The terminal host on Windows: the child runs on a pseudo console, its process tree is held in
// a job object, and its output arrives through a pipe that ends once the console is closed.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "term/job_windows.h"
#include "term/quote.h"
#include "term/term.h"

namespace term {
namespace {

constexpr SHORT kColumns = 250;
constexpr SHORT kRows = 50;
// Spelled out here: older headers lack the pseudo-console attribute.
constexpr DWORD_PTR kAttributePseudoConsole = 0x00020016;
constexpr DWORD_PTR kAttributeHandleList = 0x00020002;
constexpr DWORD kStoppedExitCode = 1;

static_assert(sizeof(void*) != 8 || sizeof(STARTUPINFOEXW) == 112);
static_assert(sizeof(void*) != 8 || sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION) == 144);

// ---- text and errors ---------------------------------------------------------------------

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const wchar_t* w, std::size_t len) {
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
  return s;
}

// The system's own text for an error code ("Access is denied.").
std::string sysMessage(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
  std::string text = n ? narrow(buf, n) : "";
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

Error lastError() {
  return Error(sysMessage(GetLastError()));
}

std::string getEnv(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return "";
  std::wstring w(n, L'\0');
  n = GetEnvironmentVariableW(name, w.data(), n);
  return narrow(w.data(), n);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---- owners ------------------------------------------------------------------------------

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  void reset(HANDLE h = nullptr) {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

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
  FARPROC p = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(p));
}

const ConsoleApi& consoleApi() {
  static const ConsoleApi api = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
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

// A process-thread attribute list, deleted on every way out of the function that made it.
class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }

  Status init(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    buf_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
    if (!InitializeProcThreadAttributeList(list, count, 0, &size)) return lastError();
    list_ = list;
    return {};
  }
  Status set(DWORD_PTR attribute, void* value, SIZE_T size) {
    if (!UpdateProcThreadAttribute(list_, 0, attribute, value, size, nullptr, nullptr)) {
      return lastError();
    }
    return {};
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// ---- program lookup ----------------------------------------------------------------------

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isAbsolute(const std::string& p) {
  if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) return true;
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
         isSeparator(p[2]);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return isSeparator(dir.back()) ? dir + name : dir + "\\" + name;
}

std::vector<std::string> pathExtensions() {
  std::string list = lower(getEnv(L"PATHEXT"));
  if (list.empty()) list = ".com;.exe;.bat;.cmd";
  std::vector<std::string> exts;
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t semi = std::min(list.find(';', from), list.size());
    std::string e = list.substr(from, semi - from);
    from = semi + 1;
    if (e.empty()) continue;
    exts.push_back(e.front() == '.' ? e : "." + e);
  }
  return exts;
}

bool isFile(const std::string& path) {
  DWORD a = GetFileAttributesW(widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool hasExtension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t sep = path.find_last_of(":\\/");
  return dot != std::string::npos && (sep == std::string::npos || sep < dot);
}

// `file` as it is when it has an extension of its own, else with each of PATHEXT's.
std::string findExecutable(const std::string& file, const std::vector<std::string>& exts) {
  if (hasExtension(file) && isFile(file)) return file;
  for (const auto& e : exts) {
    if (isFile(file + e)) return file + e;
  }
  return "";
}

// A name with a slash or backslash is taken relative to `dir` unless absolute; a bare name is
// searched along PATH. The current folder and relative PATH entries are never searched, so a
// program cannot be picked up from wherever the launcher happens to run.
Result<std::string> lookPath(const std::string& name, const std::string& dir) {
  auto exts = pathExtensions();
  if (name.find_first_of("\\/") != std::string::npos) {
    std::string path = isAbsolute(name) ? name : joinPath(dir, name);
    std::string found = findExecutable(path, exts);
    if (found.empty()) return Error("exec: \"" + name + "\": file does not exist");
    return found;
  }
  std::string path = getEnv(L"PATH");
  std::size_t from = 0;
  while (!name.empty() && from <= path.size()) {
    std::size_t semi = std::min(path.find(';', from), path.size());
    std::string entry = path.substr(from, semi - from);
    from = semi + 1;
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.empty() || !isAbsolute(entry)) continue;
    std::string found = findExecutable(joinPath(entry, name), exts);
    if (!found.empty()) return found;
  }
  return Error("exec: \"" + name + "\": executable file not found in %PATH%");
}

}  // namespace

// ---- the job -----------------------------------------------------------------------------

Status setJobLimits(HANDLE job, bool killOnClose) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_BREAKAWAY_OK | (killOnClose ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0);
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    return lastError();
  }
  return {};
}

HANDLE newJob(HANDLE process) {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) return nullptr;
  if (!setJobLimits(job.get(), true).ok()) return nullptr;
  if (!AssignProcessToJobObject(job.get(), process)) return nullptr;
  return job.release();
}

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
  Handle conin;   // the console's keyboard: written, never read by the launcher
  Handle conout;  // the console's screen output
  std::shared_ptr<Child> child;
};

namespace {

void waitForExit(std::shared_ptr<Child> c) {
  WaitForSingleObject(c->process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(c->process, &code)) code = 0;
  {
    std::lock_guard<std::mutex> lock(c->mu);
    c->ended = true;
    if (c->job) {
      // Processes the child left running must survive the closing of the job.
      (void)setJobLimits(c->job, false);
      CloseHandle(c->job);
      c->job = nullptr;
    }
  }
  CloseHandle(c->process);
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
  Handle conin;
  Handle conout;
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

Status makePipe(Handle& readEnd, Handle& writeEnd, SECURITY_ATTRIBUTES* sa) {
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, sa, 0)) return lastError();
  readEnd.reset(r);
  writeEnd.reset(w);
  return {};
}

}  // namespace

Proc::Proc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Proc::~Proc() = default;

Result<std::size_t> Proc::Read(char* p, std::size_t n) {
  if (!impl_->conout) return Error("read conout: file already closed");
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, MAXDWORD));
  DWORD got = 0;
  if (!ReadFile(impl_->conout.get(), p, want, &got, nullptr)) {
    DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE) return Error("EOF");
    return Error("read conout: " + sysMessage(e));
  }
  if (got == 0 && n > 0) return Error("EOF");
  return static_cast<std::size_t>(got);
}

Result<std::size_t> Proc::Write(const char* p, std::size_t n) {
  if (!impl_->conin) return Error("write conin: file already closed");
  std::size_t done = 0;
  while (done < n) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, MAXDWORD));
    if (!WriteFile(impl_->conin.get(), p + done, want, &put, nullptr)) {
      return Error("write conin: " + sysMessage(GetLastError()));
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
    TerminateJobObject(c.job, kStoppedExitCode);
    return;
  }
  (void)Command("taskkill", {"/T", "/F", "/PID", std::to_string(c.pid)}).Run();
}

Result<std::shared_ptr<Proc>> Start(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& args) {
  auto path = lookPath(name, dir);
  if (!path) return path.error();

  Handle consoleIn, conin, conout, consoleOut;
  if (auto st = makePipe(consoleIn, conin, nullptr); !st.ok()) return st.error();
  if (auto st = makePipe(conout, consoleOut, nullptr); !st.ok()) return st.error();

  Opened opened;
  std::string noConsole;
  const ConsoleApi& api = consoleApi();
  if (!api.create || !api.close) {
    noConsole = sysMessage(ERROR_PROC_NOT_FOUND);
  } else {
    ConsoleHandle h = nullptr;
    HRESULT hr = api.create(COORD{kColumns, kRows}, consoleIn.get(), consoleOut.get(), 0, &h);
    if (SUCCEEDED(hr)) {
      opened.console.reset(h);
    } else {
      noConsole = sysMessage(static_cast<DWORD>(hr));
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

  std::wstring line = widen(detail::commandLine(*path, args));
  std::wstring wdir = widen(dir);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.lpAttributeList = attrs.get();
  PROCESS_INFORMATION pi{};
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      wdir.empty() ? nullptr : wdir.c_str(), &si.StartupInfo, &pi)) {
    return lastError();
  }
  Handle process(pi.hProcess);
  Handle thread(pi.hThread);
  // Suspended until it is in the job, so that everything it starts lands in the job too.
  Handle job(newJob(pi.hProcess));
  if (ResumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
    Error e = lastError();
    TerminateProcess(pi.hProcess, kStoppedExitCode);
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
    if (job) TerminateJobObject(job.get(), kStoppedExitCode);
    TerminateProcess(process.get(), kStoppedExitCode);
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

// ---- Cmd ---------------------------------------------------------------------------------

namespace {

std::string envName(const std::string& entry) {
  // Names such as "=C:" begin with "=", so the separator is searched after the first byte.
  std::size_t eq = entry.find('=', 1);
  return lower(entry.substr(0, eq));
}

// The environment block: later entries win over earlier ones of the same name (names compare
// without regard to case, as Windows does), each ended by NUL, the whole by one more NUL.
std::wstring environmentBlock(const std::vector<std::string>& env) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < env.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < env.size() && !later; ++j) {
      later = envName(env[j]) == envName(env[i]);
    }
    if (!later && !env[i].empty()) kept.push_back(env[i]);
  }
  std::wstring block;
  for (const auto& e : kept) {
    block += widen(e);
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

Result<Handle> openNull() {
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle h(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, OPEN_EXISTING, 0, nullptr));
  if (!h) return lastError();
  return h;
}

// Starts `cmd` hidden and without a console window. Its standard output goes to `out` (or the
// null device); only the handles it needs are inherited.
Result<Handle> startHidden(const Cmd& cmd, HANDLE out) {
  auto path = lookPath(cmd.name, cmd.dir);
  if (!path) return path.error();
  auto null = openNull();
  if (!null) return null.error();
  HANDLE stdoutHandle = out ? out : null->get();
  std::vector<HANDLE> inherited{null->get()};
  if (stdoutHandle != null->get()) inherited.push_back(stdoutHandle);

  AttributeList attrs;
  if (auto st = attrs.init(1); !st.ok()) return st.error();
  if (auto st =
          attrs.set(kAttributeHandleList, inherited.data(), inherited.size() * sizeof(HANDLE));
      !st.ok()) {
    return st.error();
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = null->get();
  si.StartupInfo.hStdOutput = stdoutHandle;
  si.StartupInfo.hStdError = null->get();
  si.lpAttributeList = attrs.get();

  std::wstring line = widen(detail::commandLine(*path, cmd.args));
  std::wstring wdir = widen(cmd.dir);
  std::wstring block;
  if (cmd.env) block = environmentBlock(*cmd.env);
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags,
                      cmd.env ? block.data() : nullptr, wdir.empty() ? nullptr : wdir.c_str(),
                      &si.StartupInfo, &pi)) {
    return Error("exec: \"" + cmd.name + "\": " + sysMessage(GetLastError()));
  }
  CloseHandle(pi.hThread);
  return Handle(pi.hProcess);
}

std::int64_t waitCode(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) code = 0;
  return static_cast<std::int64_t>(code);
}

Status fromCode(std::int64_t code) {
  if (code != 0) return Error("exit status " + std::to_string(code));
  return {};
}

class StartedWindows : public Started {
 public:
  explicit StartedWindows(Handle process) : process_(std::move(process)) {}
  std::int64_t Wait() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (process_) {
      code_ = waitCode(process_.get());
      process_.reset();
    }
    return code_;
  }

 private:
  std::mutex mu_;
  Handle process_;
  std::int64_t code_ = 0;
};

}  // namespace

Result<std::string> Cmd::Output() const {
  Handle readEnd, writeEnd;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (auto st = makePipe(readEnd, writeEnd, &sa); !st.ok()) return st.error();
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  auto process = startHidden(*this, writeEnd.get());
  writeEnd.reset();
  if (!process) return process.error();
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
    out.append(buf, got);
  }
  if (auto st = fromCode(waitCode(process->get())); !st.ok()) return st.error();
  return out;
}

Status Cmd::Run() const {
  auto process = startHidden(*this, nullptr);
  if (!process) return process.error();
  return fromCode(waitCode(process->get()));
}

Result<std::shared_ptr<Started>> Cmd::StartDetached() const {
  auto process = startHidden(*this, nullptr);
  if (!process) return process.error();
  return std::shared_ptr<Started>(std::make_shared<StartedWindows>(std::move(*process)));
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return out;
  for (const wchar_t* p = block; *p;) {
    std::size_t len = std::wcslen(p);
    out.push_back(narrow(p, len));
    p += len + 1;
  }
  FreeEnvironmentStringsW(block);
  return out;
}

}  // namespace term
