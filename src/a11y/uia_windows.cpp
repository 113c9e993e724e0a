#include "a11y/uia_windows.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "os/wide_windows.h"

namespace trellic {

const uiaCore& uiaFunctions() {
  static const uiaCore core = [] {
    uiaCore c;
    HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
    if (!dll) return c;
    auto get = [dll](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          reinterpret_cast<void*>(GetProcAddress(dll, name)));
    };
    get(c.returnProvider, "UiaReturnRawElementProvider");
    get(c.hostProvider, "UiaHostProviderFromHwnd");
    get(c.raiseEvent, "UiaRaiseAutomationEvent");
    get(c.raiseStructure, "UiaRaiseStructureChangedEvent");
    get(c.clientsAreListening, "UiaClientsAreListening");
    return c;
  }();
  return core;
}

void uiaSource::show(std::shared_ptr<const node> tree, screenPlace at, double k) {
  std::lock_guard lock(mu_);
  tree_ = std::move(tree);
  at_ = at;
  k_ = k;
}

std::shared_ptr<const node> uiaSource::tree() const {
  std::lock_guard lock(mu_);
  return tree_;
}

uia::uiaRect uiaSource::onScreen(const irect& r) const {
  std::lock_guard lock(mu_);
  const double s = k_ * at_.perPixel;
  return {at_.x + r.x0 * s, at_.y + r.y0 * s, (r.x1 - r.x0) * s, (r.y1 - r.y0) * s};
}

bool uiaSource::contains(const irect& r, double x, double y) const {
  const uia::uiaRect s = onScreen(r);
  return !r.empty() && x >= s.left && y >= s.top && x < s.left + s.width && y < s.top + s.height;
}

void uiaSource::act(const std::string& key, bool press) const {
  // Held while the action is handed over, so that closing waits for a reader's press in flight.
  std::lock_guard lock(actMu_);
  if (act_) act_(key, press);
}

void uiaSource::close() {
  std::lock_guard lock(actMu_);
  act_ = nullptr;
}

int uiaSource::idOf(const std::string& key) {
  std::lock_guard lock(mu_);
  auto [it, added] = ids_.try_emplace(key, static_cast<int>(ids_.size()) + 1);
  return it->second;
}

namespace {

using namespace uia;

// Where a node lies in the tree: the chain of nodes from the root down to it.
using pathTo = std::vector<const node*>;

bool findPath(const node& n, const std::string& key, pathTo& path) {
  path.push_back(&n);
  if (n.key == key) return true;
  for (const node& c : n.children)
    if (findPath(c, key, path)) return true;
  path.pop_back();
  return false;
}

int controlTypeOf(part kind) {
  switch (kind) {
    case part::window:
      return typeWindow;
    case part::screen:
      return typePane;
    case part::button:
      return typeButton;
    case part::checkBox:
      return typeCheckBox;
    case part::tab:
      return typeTabItem;
    case part::listItem:
      return typeListItem;
    case part::progressBar:
      return typeProgressBar;
    case part::text:
    case part::status:
      return typeText;
  }
  return typeText;
}

bool invokable(part kind) {
  return kind == part::button || kind == part::tab || kind == part::listItem;
}

void setBool(VARIANT* v, bool b) {
  v->vt = VT_BOOL;
  v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}

void setInt(VARIANT* v, int i) {
  v->vt = VT_I4;
  v->lVal = i;
}

void setText(VARIANT* v, const std::string& s) {
  // A name with a NUL in it is cut there, as a system string would be.
  auto wide = os::toWide(s.substr(0, s.find('\0')));
  const std::wstring w = wide ? *wide : std::wstring();
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Destroyed by its own Release, as every COM object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class element final : public IRawElementProviderSimple,
                      public IRawElementProviderFragment,
                      public IRawElementProviderFragmentRoot,
                      public IInvokeProvider,
                      public IToggleProvider,
                      public IRangeValueProvider {
 public:
  element(std::shared_ptr<uiaSource> source, std::string key)
      : source_(std::move(source)), key_(std::move(key)) {}

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const node* n = nullptr;
    auto tree = source_->tree();
    if (tree) n = find(*tree);
    const part kind = n ? n->kind : part::text;
    if (iid == IID_IUnknown || iid == iidSimple)
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (iid == iidFragment)
      *out = static_cast<IRawElementProviderFragment*>(this);
    else if (iid == iidFragmentRoot && isRoot())
      *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    else if (iid == iidInvoke && n && invokable(kind))
      *out = static_cast<IInvokeProvider*>(this);
    else if (iid == iidToggle && n && kind == part::checkBox)
      *out = static_cast<IToggleProvider*>(this);
    else if (iid == iidRangeValue && n && kind == part::progressBar)
      *out = static_cast<IRangeValueProvider*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // --- IRawElementProviderSimple ---
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) override {
    if (!options) return E_POINTER;
    *options = serverSideProvider;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPatternProvider(int pattern, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const GUID* iid = pattern == patternInvoke       ? &iidInvoke
                      : pattern == patternToggle     ? &iidToggle
                      : pattern == patternRangeValue ? &iidRangeValue
                                                     : nullptr;
    if (iid) QueryInterface(*iid, reinterpret_cast<void**>(out));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPropertyValue(int property, VARIANT* out) override {
    if (!out) return E_POINTER;
    VariantInit(out);
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n) return notAvailable;
    const bool isTarget = n->target >= 0;
    switch (property) {
      case propControlType:
        setInt(out, controlTypeOf(n->kind));
        break;
      case propName:
        setText(out, n->name);
        break;
      case propHelpText:
        if (!n->description.empty()) setText(out, n->description);
        break;
      case propAutomationId:
        setText(out, n->key);
        break;
      case propIsEnabled:
        setBool(out, n->enabled);
        break;
      case propHasKeyboardFocus:
        setBool(out, n->focused);
        break;
      case propIsKeyboardFocusable:
        setBool(out, isTarget && n->enabled);
        break;
      case propIsOffscreen:
        setBool(out, n->r.empty() && !isRoot());
        break;
      case propFrameworkId:
        setText(out, "trellic");
        break;
      case propLiveSetting:
        if (n->kind == part::status) setInt(out, livePolite);
        break;
      default:
        break;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const uiaCore& core = uiaFunctions();
    if (isRoot() && source_->window() && core.hostProvider)
      return core.hostProvider(source_->window(), out);
    return S_OK;
  }

  // --- IRawElementProviderFragment ---
  HRESULT STDMETHODCALLTYPE Navigate(int direction, IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto tree = source_->tree();
    if (!tree) return S_OK;
    pathTo path;
    if (!locate(*tree, path)) return notAvailable;
    const node* to = step(path, direction);
    if (to) *out = fragmentOf(to == tree.get() ? std::string() : to->key);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The root's id comes from its window.
    if (isRoot()) return S_OK;
    SAFEARRAY* ids = SafeArrayCreateVector(VT_I4, 0, 2);
    if (!ids) return E_OUTOFMEMORY;
    LONG at = 0;
    LONG value = appendRuntimeId;
    SafeArrayPutElement(ids, &at, &value);
    at = 1;
    value = source_->idOf(key_);
    SafeArrayPutElement(ids, &at, &value);
    *out = ids;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(uiaRect* out) override {
    if (!out) return E_POINTER;
    *out = {0, 0, 0, 0};
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n) return notAvailable;
    // The root's bounds come from its window.
    if (!isRoot() && !n->r.empty()) *out = source_->onScreen(n->r);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetFocus() override {
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n) return notAvailable;
    if (n->target < 0) return S_OK;
    source_->act(n->key, false);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_POINTER;
    *out = new element(source_, std::string());
    return S_OK;
  }

  // --- IRawElementProviderFragmentRoot ---
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto tree = source_->tree();
    if (!tree) return S_OK;
    const node* hit = deepestAt(*tree, x, y);
    if (hit && hit != tree.get()) *out = fragmentOf(hit->key);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto tree = source_->tree();
    if (!tree) return S_OK;
    const node* f = findNode(*tree, [](const node& m) { return m.focused; });
    if (f && f != tree.get()) *out = fragmentOf(f->key);
    return S_OK;
  }

  // --- IInvokeProvider ---
  HRESULT STDMETHODCALLTYPE Invoke() override { return press(); }

  // --- IToggleProvider ---
  HRESULT STDMETHODCALLTYPE Toggle() override { return press(); }
  HRESULT STDMETHODCALLTYPE get_ToggleState(int* out) override {
    if (!out) return E_POINTER;
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n) return notAvailable;
    *out = n->checked ? toggleOn : toggleOff;
    return S_OK;
  }

  // --- IRangeValueProvider: the share done, in percent; read only ---
  HRESULT STDMETHODCALLTYPE SetValue(double) override { return notEnabled; }
  HRESULT STDMETHODCALLTYPE get_Value(double* out) override {
    if (!out) return E_POINTER;
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n) return notAvailable;
    *out = n->value * 100;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override { return put(out, TRUE); }
  HRESULT STDMETHODCALLTYPE get_Maximum(double* out) override { return put(out, 100.0); }
  HRESULT STDMETHODCALLTYPE get_Minimum(double* out) override { return put(out, 0.0); }
  HRESULT STDMETHODCALLTYPE get_LargeChange(double* out) override { return put(out, 10.0); }
  HRESULT STDMETHODCALLTYPE get_SmallChange(double* out) override { return put(out, 1.0); }

 private:
  ~element() = default;

  template <class T>
  static HRESULT put(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }

  bool isRoot() const { return key_.empty(); }

  const node* find(const node& tree) const {
    if (isRoot()) return &tree;
    return findNode(tree, [&](const node& m) { return m.key == key_; });
  }

  bool locate(const node& tree, pathTo& path) const {
    if (isRoot()) {
      path.push_back(&tree);
      return true;
    }
    return findPath(tree, key_, path);
  }

  static const node* step(const pathTo& path, int direction) {
    const node* n = path.back();
    const node* parent = path.size() > 1 ? path[path.size() - 2] : nullptr;
    switch (direction) {
      case parentOf:
        return parent;
      case firstChild:
        return n->children.empty() ? nullptr : &n->children.front();
      case lastChild:
        return n->children.empty() ? nullptr : &n->children.back();
      case nextSibling:
      case previousSibling: {
        if (!parent) return nullptr;
        const auto& kids = parent->children;
        const auto i = static_cast<std::ptrdiff_t>(n - kids.data());
        const auto j = direction == nextSibling ? i + 1 : i - 1;
        if (j < 0 || j >= static_cast<std::ptrdiff_t>(kids.size())) return nullptr;
        return &kids[static_cast<size_t>(j)];
      }
      default:
        return nullptr;
    }
  }

  const node* deepestAt(const node& n, double x, double y) const {
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) {
      if (const node* got = deepestAt(*c, x, y)) return got;
    }
    return source_->contains(n.r, x, y) ? &n : nullptr;
  }

  IRawElementProviderFragment* fragmentOf(std::string key) const {
    return new element(source_, std::move(key));
  }

  HRESULT press() {
    auto tree = source_->tree();
    const node* n = tree ? find(*tree) : nullptr;
    if (!n || n->target < 0) return notAvailable;
    if (!n->enabled) return notEnabled;
    // Returns at once: the action runs on the UI thread, and may open a dialog of its own.
    source_->act(n->key, true);
    return S_OK;
  }

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<uiaSource> source_;
  std::string key_;
};
#pragma GCC diagnostic pop

}  // namespace

namespace {

std::string focusedKey(const node& tree) {
  const node* f = findNode(tree, [](const node& n) { return n.focused; });
  return f ? f->key : std::string();
}

// The keys in tree order: what changes when elements come, go or move.
std::string shape(const node& n) {
  std::string s = n.key + '\n';
  for (const node& c : n.children) s += shape(c);
  return s;
}

const node* statusOf(const node& tree) {
  return findNode(tree, [](const node& n) { return n.kind == part::status; });
}

}  // namespace

uiaNews newsBetween(const node& before, const node& now) {
  uiaNews news;
  if (std::string f = focusedKey(now); f != focusedKey(before)) news.focus = std::move(f);
  if (shape(before) != shape(now)) {
    const node* pane = findNode(now, [](const node& n) { return n.kind == part::screen; });
    news.reshaped = pane ? pane->key : now.key;
  }
  const node* said = statusOf(now);
  const node* was = statusOf(before);
  if (said && !said->name.empty() && (!was || was->name != said->name)) news.said = said->key;
  return news;
}

namespace {

void raiseOn(const uiaCore& core, const std::shared_ptr<uiaSource>& source, const std::string& key,
             int event) {
  if (key.empty() || !core.raiseEvent) return;
  IRawElementProviderSimple* p = uiaProvider(source, key);
  core.raiseEvent(p, event);
  p->Release();
}

}  // namespace

void tellReaders(const uiaCore& core, const std::shared_ptr<uiaSource>& source, const node& before,
                 const node& now) {
  if (core.clientsAreListening && !core.clientsAreListening()) return;
  const uiaNews news = newsBetween(before, now);
  raiseOn(core, source, news.focus, eventFocusChanged);
  if (!news.reshaped.empty() && core.raiseStructure) {
    IRawElementProviderSimple* p = uiaProvider(source, news.reshaped);
    int ids[2] = {appendRuntimeId, source->idOf(news.reshaped)};
    core.raiseStructure(p, childrenInvalidated, ids, 2);
    p->Release();
  }
  raiseOn(core, source, news.said, eventLiveRegionChanged);
}

namespace {
constexpr wchar_t kAnswerProp[] = L"trellic.uia";
}  // namespace

uiaAnswer::uiaAnswer(HWND window, IRawElementProviderSimple* root, std::function<void()> asked,
                     const uiaCore& core)
    : window_(window), root_(root), asked_(std::move(asked)), core_(core) {
  root_->AddRef();
  SetPropW(window_, kAnswerProp, this);
  old_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&answer)));
}

uiaAnswer::~uiaAnswer() {
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_));
  RemovePropW(window_, kAnswerProp);
  if (core_.returnProvider) core_.returnProvider(window_, 0, 0, nullptr);
  root_->Release();
}

LRESULT CALLBACK uiaAnswer::answer(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<uiaAnswer*>(GetPropW(window, kAnswerProp));
  if (!self) return DefWindowProcW(window, msg, wp, lp);
  const uiaCore& core = self->core_;
  if (msg == WM_GETOBJECT && static_cast<LONG>(lp) == rootObjectId && core.returnProvider) {
    if (self->asked_) self->asked_();
    return core.returnProvider(window, wp, lp, self->root_);
  }
  return CallWindowProcW(self->old_, window, msg, wp, lp);
}

IRawElementProviderSimple* uiaProvider(std::shared_ptr<uiaSource> source, std::string key) {
  return new element(std::move(source), std::move(key));
}

}  // namespace trellic
