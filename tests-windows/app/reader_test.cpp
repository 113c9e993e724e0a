// A screen reader on the whole application record, reading every screen and pressing and
// moving the focus there: the window's link as the program makes it, through a UI Automation core
// of the test's own that hands the test the window's root provider and records the events raised,
// over frames drawn headless. Wine's own core can carry neither a press nor an event from a reader
// in another process (program/reader.sh reads the program's window that way), so they are checked
// here, through the provider's own interfaces.
#include <windows.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "a11y/uia_windows.h"
#include "app/app.h"
#include "base/paths.h"
#include "support/com_ref.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using namespace trellic::uia;
using testing_support::freshDir;
using testing_support::setEnv;
using testing_support::writeFile;

namespace {

using testing_support::as;
using testing_support::ref;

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

std::string narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    // Enough for the screens' texts: what is not ASCII shows as '?'.
    s += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return s;
}

std::string roleName(int type) {
  switch (type) {
    case typeButton:
      return "button";
    case typeCheckBox:
      return "check box";
    case typeListItem:
      return "list item";
    case typeProgressBar:
      return "progress bar";
    case typeTabItem:
      return "tab item";
    case typeText:
      return "text";
    default:
      return "type " + std::to_string(type);
  }
}

bool has(const std::vector<std::string>& heard, const std::string& what) {
  for (const std::string& h : heard)
    if (h == what) return true;
  return false;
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
    app.m.Game.Name = "Grelt";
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
  loop tick(std::vector<keyPress> keys = {}) {
    app.in = input{};
    app.in.keys = std::move(keys);
    const loop verdict = app.Update();
    app.Draw(surface.get());
    link->frameDone(app, {});
    return verdict;
  }

  // What a reader hears on the screen shown: each element below the window's screen, in
  // drawing order, as "role: name".
  std::vector<std::string> heardOnScreen() {
    std::vector<std::string> out;
    ref<IRawElementProviderFragment> at;
    fragment(served)->Navigate(firstChild, at.put());
    while (at.p && textOf(at.p, propAutomationId).rfind(L"screen", 0) != 0) {
      ref<IRawElementProviderFragment> next;
      at->Navigate(nextSibling, next.put());
      std::swap(at.p, next.p);
    }
    if (!at.p) return out;
    out.push_back("pane: " + narrow(textOf(at.p, propName)));
    ref<IRawElementProviderFragment> c;
    at->Navigate(firstChild, c.put());
    while (c.p) {
      VARIANT v;
      VariantInit(&v);
      as<IRawElementProviderSimple>(c.p, iidSimple)->GetPropertyValue(propControlType, &v);
      out.push_back(roleName(v.vt == VT_I4 ? v.lVal : 0) + ": " + narrow(textOf(c.p, propName)));
      ref<IRawElementProviderFragment> next;
      c->Navigate(nextSibling, next.put());
      std::swap(c.p, next.p);
    }
    return out;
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

// The screens the program pictures with -shots, each read through the provider as the frames
// go by: what a reader hears on each, and the parts a reader needs there.
TEST_F(Reader, EveryScreenIsReadThroughTheProvider) {
  // The staged game folder goes under a temporary folder of the test's own.
  const std::string temp = pathText(freshDir("temp"));
  setEnv("TMP", temp.c_str());
  setEnv("TEMP", temp.c_str());
  app.m.Game.Steam = "Grelt";
  app.shots = pathText(freshDir("shots"));
  tick();
  ASSERT_EQ(SendMessageW(window.h, WM_GETOBJECT, 0, static_cast<LPARAM>(rootObjectId)), 1);
  std::vector<std::vector<std::string>> screens;
  for (int i = 0; i < 400 && tick() != loop::terminate; ++i) {
    std::vector<std::string> heard = heardOnScreen();
    if (screens.empty() || heard != screens.back()) screens.push_back(std::move(heard));
  }
  ASSERT_TRUE(app.quitting) << "the pictures were not all taken";

  std::map<std::string, std::vector<std::string>> byScreen;
  for (const auto& heard : screens) {
    std::printf("---\n");
    for (const std::string& line : heard) std::printf("  %s\n", line.c_str());
    if (!heard.empty()) byScreen[heard[0]] = heard;
  }
  const auto& start = byScreen["pane: Your game"];
  EXPECT_TRUE(has(start, "text: YOUR GAME") && has(start, "button: Choose what to build"));
  const auto& choose = byScreen["pane: What to build"];
  EXPECT_TRUE(has(choose, "check box: This computer") && has(choose, "check box: Nintendo 3DS"));
  const auto& work = byScreen["pane: Building your trellic"];
  EXPECT_TRUE(has(work, "button: Cancel")) << testing::PrintToString(work);
  EXPECT_TRUE(std::any_of(work.begin(), work.end(),
                          [](const std::string& s) { return s.rfind("progress bar: ", 0) == 0; }));
  const auto& done = byScreen["pane: Ready to play"];
  EXPECT_TRUE(has(done, "button: Play Grelt")) << testing::PrintToString(done);
  const auto& fail = byScreen["pane: The build stopped"];
  EXPECT_TRUE(has(fail, "button: Back") && has(fail, "button: Try again"))
      << testing::PrintToString(fail);
}

}  // namespace
