#pragma once
// The window's UI Automation provider: one COM object per element of the tree last handed
// over, found again by its key on every call, so that an element a reader holds answers for
// what the newest frame shows, or says it is gone. Readers call from threads of their own;
// what they press or focus is handed to `act`, which runs it on the UI thread.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "a11y/link.h"
#include "a11y/uia_com_windows.h"

namespace trellic {

// The functions of uiautomationcore.dll the provider calls, looked up when first needed: a
// system without the library has no reader to serve, and each is then null.
struct uiaCore {
  LRESULT(WINAPI* returnProvider)(HWND, WPARAM, LPARAM, uia::IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* hostProvider)(HWND, uia::IRawElementProviderSimple**) = nullptr;
  HRESULT(WINAPI* raiseEvent)(uia::IRawElementProviderSimple*, int) = nullptr;
  HRESULT(WINAPI* raiseStructure)(uia::IRawElementProviderSimple*, int, int*, int) = nullptr;
  BOOL(WINAPI* clientsAreListening)() = nullptr;
};
const uiaCore& uiaFunctions();

// What every element of one window shares.
class uiaSource {
 public:
  // `press` true presses the target with that key, false focuses it.
  using actFn = std::function<void(const std::string& key, bool press)>;

  uiaSource(HWND window, actFn act) : window_(window), act_(std::move(act)) {}

  void show(std::shared_ptr<const node> tree, screenPlace at, double k);
  std::shared_ptr<const node> tree() const;
  // A node's bounds in screen coordinates.
  uia::uiaRect onScreen(const irect& r) const;
  // Layout units of the point given in screen coordinates.
  bool contains(const irect& r, double x, double y) const;
  // A number for the key, the same for as long as the window lives.
  int idOf(const std::string& key);
  void act(const std::string& key, bool press) const;
  // From now on what readers press goes nowhere: the window's link is gone.
  void close();
  HWND window() const { return window_; }

 private:
  HWND window_;
  mutable std::mutex actMu_;
  actFn act_;
  mutable std::mutex mu_;
  std::shared_ptr<const node> tree_;
  screenPlace at_;
  double k_ = 1;
  std::map<std::string, int> ids_;
};

// While it lives, the window answers UI Automation's WM_GETOBJECT with `root` through `core`,
// calling `asked` first (on the window's thread). The window is subclassed for that one message:
// SDL's message hook sees only posted messages, and WM_GETOBJECT is sent. Gone, it lets the core
// release the window's providers.
class uiaAnswer {
 public:
  uiaAnswer(HWND window, uia::IRawElementProviderSimple* root, std::function<void()> asked,
            const uiaCore& core = uiaFunctions());
  ~uiaAnswer();
  uiaAnswer(const uiaAnswer&) = delete;
  uiaAnswer& operator=(const uiaAnswer&) = delete;

 private:
  static LRESULT CALLBACK answer(HWND window, UINT msg, WPARAM wp, LPARAM lp);

  HWND window_;
  uia::IRawElementProviderSimple* root_;
  std::function<void()> asked_;
  const uiaCore& core_;
  WNDPROC old_ = nullptr;
};

// What readers are told when a frame's tree follows another: the key of the element that took
// the focus, of the element whose children came, went or moved (the screen's panel, or the
// window when it has none), and of the message line that says something new; empty for none.
struct uiaNews {
  std::string focus = {}, reshaped = {}, said = {};
  bool operator==(const uiaNews&) const = default;
};
uiaNews newsBetween(const node& before, const node& now);

// Raises what readers are told when the tree of `source` (already the newer one, `now`)
// follows `before`, through `core`: focus-changed, structure-changed (children invalidated) and
// live-region changed. Nothing is compared when no client listens, and an event the core lacks
// is left out.
void tellReaders(const uiaCore& core, const std::shared_ptr<uiaSource>& source, const node& before,
                 const node& now);

// A new reference to the provider of the element with `key`; the empty key is the tree's
// root, the window's fragment root.
uia::IRawElementProviderSimple* uiaProvider(std::shared_ptr<uiaSource> source, std::string key);

// The readers' link of one window that speaks to UI Automation through `core`, which outlives
// it: linkReaders gives uiaFunctions(), a test its own.
std::unique_ptr<readerLink> linkThrough(App& app, HWND window, const uiaCore& core);

}  // namespace trellic
