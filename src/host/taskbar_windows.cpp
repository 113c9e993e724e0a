// The task bar's own progress on the window's button, through the shell's ITaskbarList3.
// windows.h first: the other system headers rely on its definitions.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>
// clang-format on
#include <SDL_syswm.h>

#include "host/taskbar.h"

namespace trellic {

// COM for the UI thread, the task bar's list and the window's handle. Every part may be
// missing (an old shell, no task bar): the button then shows nothing and nothing fails.
struct taskbarButton::system {
  bool com = false;
  ITaskbarList3* list = nullptr;
  HWND window = nullptr;

  explicit system(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    window = info.info.win.window;
    // Each successful initialisation, S_FALSE included, is undone once.
    com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    if (!com) return;
    void* made = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(TaskbarList), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(ITaskbarList3), &made)))
      return;
    list = static_cast<ITaskbarList3*>(made);
    if (FAILED(list->HrInit())) {
      list->Release();
      list = nullptr;
    }
  }
  ~system() {
    if (list) list->Release();
    if (com) CoUninitialize();
  }
  system(const system&) = delete;
  system& operator=(const system&) = delete;
};

taskbarButton::taskbarButton(SDL_Window* window) : sys_(std::make_unique<system>(window)) {}

taskbarButton::~taskbarButton() {
  if (sys_->list && shown_.k != taskbarState::none)
    sys_->list->SetProgressState(sys_->window, TBPF_NOPROGRESS);
}

void taskbarButton::show(const buildProgress& p) {
  const taskbarState want = taskbarStateOf(p);
  if (want == shown_ || !sys_->list) return;
  shown_ = want;
  switch (want.k) {
    case taskbarState::none:
      sys_->list->SetProgressState(sys_->window, TBPF_NOPROGRESS);
      break;
    case taskbarState::moving:
      sys_->list->SetProgressState(sys_->window, TBPF_INDETERMINATE);
      break;
    case taskbarState::share:
      sys_->list->SetProgressState(sys_->window, TBPF_NORMAL);
      sys_->list->SetProgressValue(sys_->window, want.done, want.total);
      break;
  }
}

}  // namespace trellic
