// Hidden, windowless commands on Windows: no console window, standard streams on the null
// device or a pipe, and only the handles they need inherited.
#include <windows.h>

#include <cctype>
#include <cwchar>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/error.h"
#include "os/handle_windows.h"
#include "os/wide_windows.h"
#include "term/process_windows.h"
#include "term/quote.h"
#include "term/term.h"

namespace term {
namespace {

// Spelled out here: older headers lack the attribute.
constexpr DWORD_PTR kAttributeHandleList = 0x00020002;

std::string envName(const std::string& entry) {
  // Names such as "=C:" begin with "=", so the separator is searched after the first byte.
  std::string name = entry.substr(0, entry.find('=', 1));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The environment block: later entries win over earlier ones of the same name (names compare
// without regard to case, as Windows does), each ended by NUL, the whole by one more NUL. An
// entry that holds a NUL, which would end the block early, is left out.
std::wstring environmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  for (std::size_t i = 0; i < env.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < env.size() && !later; ++j) {
      later = envName(env[j]) == envName(env[i]);
    }
    if (later || env[i].empty()) continue;
    auto wide = os::toWide(env[i]);
    if (!wide) continue;
    block += *wide;
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

Result<os::Handle> openNull() {
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  os::Handle h(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  if (!h.valid()) return systemError();
  return h;
}

// Starts `cmd` hidden and without a console window. Its standard output goes to `out` (or the
// null device); only the handles it needs are inherited.
Result<os::Handle> startHidden(const Cmd& cmd, HANDLE out) {
  auto path = lookPath(cmd.name, cmd.dir);
  if (!path) return path.error();
  auto line = os::toWide(detail::commandLine(*path, cmd.args));
  if (!line) return Error("exec: \"" + cmd.name + "\": " + line.error().text());
  auto wdir = os::toWide(cmd.dir);
  if (!wdir) return Error("chdir " + cmd.dir + ": " + wdir.error().text());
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

  std::wstring block;
  if (cmd.env) block = environmentBlock(*cmd.env);
  PROCESS_INFORMATION pi{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (!::CreateProcessW(nullptr, line->data(), nullptr, nullptr, TRUE, flags,
                        cmd.env ? block.data() : nullptr, wdir->empty() ? nullptr : wdir->c_str(),
                        &si.StartupInfo, &pi)) {
    return Error("exec: \"" + cmd.name + "\": " + os::errorText(os::lastError(), cmd.name));
  }
  const os::Handle thread(pi.hThread);  // not needed: closed at once
  return os::Handle(pi.hProcess);
}

std::int64_t waitCode(HANDLE process) {
  ::WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process, &code)) code = 0;
  return static_cast<std::int64_t>(code);
}

Status fromCode(std::int64_t code) {
  if (code != 0) return Error("exit status " + std::to_string(code));
  return {};
}

class StartedWindows : public Started {
 public:
  explicit StartedWindows(os::Handle process) : process_(std::move(process)) {}
  std::int64_t Wait() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (process_.valid()) {
      code_ = waitCode(process_.get());
      process_.reset();
    }
    return code_;
  }

 private:
  std::mutex mu_;
  os::Handle process_;
  std::int64_t code_ = 0;
};

}  // namespace

Result<std::string> Cmd::Output() const {
  os::Handle readEnd, writeEnd;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (auto st = makePipe(readEnd, writeEnd, &sa); !st.ok()) return st.error();
  ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  auto process = startHidden(*this, writeEnd.get());
  writeEnd.reset();
  if (!process) return process.error();
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(readEnd.get(), buf, sizeof buf, &got, nullptr) && got > 0) {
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
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return out;
  for (const wchar_t* p = block; *p;) {
    const std::size_t len = std::wcslen(p);
    out.push_back(os::fromWide(std::wstring_view(p, len)));
    p += len + 1;
  }
  ::FreeEnvironmentStringsW(block);
  return out;
}

}  // namespace term
