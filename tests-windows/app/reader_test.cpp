// A screen reader's presses and focus moves on the whole application record: the window's
// link as the program makes it, through a UI Automation core of the test's own that hands the
// test the window's root provider and records the events raised, over frames drawn headless.
// Wine's own core can carry neither a press nor an event from a reader in another process
// (program/reader.sh reads the program's window that way), so they are checked here, through
// the provider's own interfaces.
#include <windows.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "a11y/uia_windows.h"
#include "app/app.h"
#include "base/paths.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using namespace trellic::uia;
using testing_support::freshDir;
using testing_support::writeFile;

namespace {

template <class T>
struct ref {
  T* p = nullptr;
  ref() = default;
  explicit ref(T* q) : p(q) {}
  ref(ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
  ref(const ref&) = delete;
  ref& operator=(const ref&) = delete;
  ~ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** put() { return &p; }
};

template <class T>
ref<T> as(IUnknown* from, const GUID& iid) {
  ref<T> out;
  if (!from || from->QueryInterface(iid, reinterpret_cast<void**>(out.put())) != S_OK)
    out.p = nullptr;
  return out;
}

std::wstring textOf(IUnknown* element, int property) {
  auto p = as<IRawElementProviderSimple>(element, iidSimple);
  if (!p.p) return L"-";
  VARIANT v;
  VariantInit(&v);
  std::wstring s = L"?";
  if (p->GetPropertyValue(property, &v) == S_OK && v.vt == VT_BSTR)
    s.assign(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  return s;
}

// --- the test's core ---

IRawElementProviderSimple* served = nullptr;
std::vector<std::pair<int, std::wstring>> raisedEvents;

LRESULT WINAPI serve(HWND, WPARAM, LPARAM, IRawElementProviderSimple* root) {
  if (root && !served) {
    root->AddRef();
    served = root;
  }
  return root ? 1 : 0;
}
HRESULT WINAPI onEvent(IRawElementProviderSimple* p, int event) {
  raisedEvents.emplace_back(event, textOf(p, propName));
  return S_OK;
}
HRESULT WINAPI onStructure(IRawElementProviderSimple* p, int, int*, int) {
  raisedEvents.emplace_back(eventStructureChanged, textOf(p, propName));
  return S_OK;
}
BOOL WINAPI listening() {
  return TRUE;
}

keyPress pressOf(key k) {
  keyPress p;
  p.k = k;
  return p;
}

struct surfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// A window of this thread that only takes messages, as the program's would.
struct messageWindow {
  HWND h = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  ~messageWindow() {
    if (h) DestroyWindow(h);
  }
};

struct Reader : ::testing::Test {
  App app;
  std::unique_ptr<cairo_surface_t, surfaceCloser> surface{
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580)};
  messageWindow window;
  uiaCore core;
  std::unique_ptr<readerLink> link;

  void SetUp() override {
    served = nullptr;
    raisedEvents.clear();
    fs::path game = freshDir("game");
    writeFile(game / "GRELT.EXE", "MZ");
    app.m.Title = "Grelt";
    app.m.Repo = "owner/demo";
    app.m.Game.Files = {"GRELT.EXE"};
    app.m.Choices = {{"pc", "This computer", "Windows, Linux or macOS, in a window"},
                     {"3ds", "Nintendo 3DS", "Docker"}};
    app.title = "Grelt";
    app.st.Root = pathText(freshDir("root"));
    app.st.Game = pathText(game);
    app.stPath = pathText(freshDir("config") / "demo.json");
    ASSERT_TRUE(loadFonts(app));
    ASSERT_NE(window.h, nullptr);
    core.returnProvider = serve;
    core.raiseEvent = onEvent;
    core.raiseStructure = onStructure;
    core.clientsAreListening = listening;
    link = linkThrough(app, window.h, core);
    ASSERT_TRUE(link);
  }

  void TearDown() override {
    link.reset();
    if (served) served->Release();
  }

  // One tick of the window's loop: input, Update, Draw, and the frame handed to the readers.
  void tick(std::vector<keyPress> keys = {}) {
    app.in = input{};
    app.in.keys = std::move(keys);
    app.Update();
    app.Draw(surface.get());
    link->frameDone(app, {});
  }

  ref<IRawElementProviderFragment> fragment(IUnknown* of) {
    return as<IRawElementProviderFragment>(of, iidFragment);
  }

  // The first element in drawing order with that name and control type, searched as a reader
  // walks: down and across from the window.
  ref<IRawElementProviderFragment> find(const std::wstring& name, int type) {
    std::vector<ref<IRawElementProviderFragment>> todo;
    todo.push_back(fragment(served));
    while (!todo.empty()) {
      ref<IRawElementProviderFragment> at = std::move(todo.back());
      todo.pop_back();
      if (!at.p) continue;
      VARIANT v;
      VariantInit(&v);
      as<IRawElementProviderSimple>(at.p, iidSimple)->GetPropertyValue(propControlType, &v);
      if (textOf(at.p, propName) == name && v.vt == VT_I4 && v.lVal == type) return at;
      ref<IRawElementProviderFragment> next, child;
      at->Navigate(nextSibling, next.put());
      at->Navigate(firstChild, child.put());
      todo.push_back(std::move(next));
      todo.push_back(std::move(child));
    }
    return {};
  }

  std::wstring focused() {
    ref<IRawElementProviderFragment> f;
    as<IRawElementProviderFragmentRoot>(served, iidFragmentRoot)->GetFocus(f.put());
    return f.p ? textOf(f.p, propName) : L"-";
  }

  bool heard(int event, const std::wstring& name) const {
    for (const auto& [e, n] : raisedEvents)
      if (e == event && n == name) return true;
    return false;
  }
};

TEST_F(Reader, PressesAndFocusThroughTheProviderActAsTheKeyboardDoes) {
  tick();
  // Nothing is made for readers until one asks for the window.
  ASSERT_EQ(served, nullptr);
  ASSERT_EQ(SendMessageW(window.h, WM_GETOBJECT, 0, static_cast<LPARAM>(rootObjectId)), 1);
  ASSERT_NE(served, nullptr);
  tick();
  EXPECT_EQ(textOf(served, propName), L"Grelt");
  ASSERT_TRUE(find(L"Your game", typePane).p);
  auto choose = find(L"Choose what to build", typeButton);
  ASSERT_TRUE(choose.p);

  // Tab moves the ring: the reader is told, and the root's focus is the same element.
  raisedEvents.clear();
  tick({pressOf(key::tab)});
  tick();
  EXPECT_TRUE(heard(eventFocusChanged, L"Choose folder…"));
  EXPECT_EQ(focused(), L"Choose folder…");

  // Invoke presses the button on the UI thread's next tick, and the new screen is announced.
  raisedEvents.clear();
  ASSERT_EQ(as<IInvokeProvider>(choose.p, iidInvoke)->Invoke(), S_OK);
  EXPECT_EQ(app.scr, scrStart);  // not from the reader's thread
  tick();
  tick();
  EXPECT_EQ(app.scr, scrChoose);
  EXPECT_TRUE(heard(eventStructureChanged, L"What to build"));
  // The button the reader held is gone with its screen, and says so.
  EXPECT_EQ(as<IInvokeProvider>(choose.p, iidInvoke).p, nullptr);

  // Toggle ticks a target card as a click would; Build then counts it.
  auto pc = find(L"This computer", typeCheckBox);
  ASSERT_TRUE(pc.p);
  auto toggle = as<IToggleProvider>(pc.p, iidToggle);
  int state = -1;
  ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, toggleOff);
  ASSERT_EQ(toggle->Toggle(), S_OK);
  tick();
  tick();
  ASSERT_EQ(toggle->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, toggleOn);
  EXPECT_TRUE(find(L"Build 1", typeButton).p);

  // SetFocus moves the ring there: the reader is told, as after Tab.
  raisedEvents.clear();
  auto ds = find(L"Nintendo 3DS", typeCheckBox);
  ASSERT_TRUE(ds.p);
  ASSERT_EQ(ds->SetFocus(), S_OK);
  tick();
  tick();
  EXPECT_EQ(focused(), L"Nintendo 3DS");
  EXPECT_TRUE(heard(eventFocusChanged, L"Nintendo 3DS"));

  // Enter on the focused card acts as the reader's Toggle did.
  tick({pressOf(key::enter)});
  tick();
  ASSERT_EQ(as<IToggleProvider>(ds.p, iidToggle)->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, toggleOn);
}

}  // namespace
