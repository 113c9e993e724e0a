// The window's UI Automation provider, called through its COM interfaces as the system's UI
// Automation core calls it, over a small tree of one frame.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "a11y/uia_windows.h"
#include "support/com_ref.h"

namespace trellic {
namespace {

using namespace uia;

// The rectangle is given by its four edges, not by a size: {10, 100, 110, 140} is 100 wide and 40
// high, which is what the bounds test reads back. The default target of -1 stays on the title, the
// screen, the bar and the message, which have no action.
node leaf(part kind, std::string key, std::string name, irect r, int target = -1) {
  node n;
  n.kind = kind;
  n.key = std::move(key);
  n.name = std::move(name);
  n.r = r;
  n.target = target;
  return n;
}

// The window, its title, and a screen with two buttons (one disabled), a target card, the
// work bar and the message line.
node frameTree() {
  // The root's own key is "window", but the tests reach its provider with the empty key, which
  // stands for the root whatever its node is called.
  node root = leaf(part::window, "window", "Trellic", {0, 0, 900, 580});
  root.children.push_back(leaf(part::text, "text:0", "Trellic", {10, 5, 200, 30}));
  node screenPart = leaf(part::screen, "screen", "Choose", {0, 40, 900, 580});
  node install = leaf(part::button, "button:Install:0", "Install", {10, 100, 110, 140}, 0);
  install.focused = true;
  install.description = "Builds the project";
  // Back has a target like Install, so its refused press and its missing keyboard focus can come
  // from the disabled state alone.
  node back = leaf(part::button, "button:Back:0", "Back", {120, 100, 220, 140}, 1);
  back.enabled = false;
  node card = leaf(part::checkBox, "check box:Linux:0", "Linux", {10, 200, 300, 260}, 2);
  card.checked = true;
  node bar = leaf(part::progressBar, "bar", "Progress", {10, 300, 890, 310});
  bar.value = 0.42;
  node message = leaf(part::status, "status", "Saved", {10, 500, 400, 520});
  // The order here is the order of sibling navigation and also the index by which later tests edit
  // the screen: 0 Install, 1 Back, 2 Linux, 3 the bar, 4 the message. The screen itself is child 1
  // of the root, after the title. A new part put in between shifts those indexes.
  for (node* n : {&install, &back, &card, &bar, &message}) screenPart.children.push_back(*n);
  root.children.push_back(std::move(screenPart));
  return root;
}

using testing_support::as;
using testing_support::ref;

// Members are built in the order written, and that order matters: the callback fills `acted`, and
// `root` needs `source`. The root's provider is made before SetUp shows a tree, which works
// because a provider finds its element by key when it is asked, not when it is made.
struct providerTest : testing::Test {
  // The key acted on and whether it was a press: Invoke and Toggle record true, SetFocus records
  // false.
  std::vector<std::pair<std::string, bool>> acted;
  std::shared_ptr<uiaSource> source = std::make_shared<uiaSource>(
      nullptr, [this](const std::string& key, bool press) { acted.emplace_back(key, press); });
  ref<IRawElementProviderSimple> root{uiaProvider(source, "")};

  void SetUp() override {
    // The last argument is the scale. With 2 and 0.5 the factors cancel, so a layout offset of 10
    // is 10 screen units from the origin at (100, 200).
    source->show(std::make_shared<const node>(frameTree()), {.x = 100, .y = 200, .perPixel = 0.5},
                 2);
  }

  ref<IRawElementProviderSimple> of(const std::string& key) {
    return ref<IRawElementProviderSimple>(uiaProvider(source, key));
  }

  // Gives "?" when the value is not a string, so a property of the wrong type is told apart from
  // an empty name. The characters are copied out before VariantClear frees the string.
  static std::wstring text(IRawElementProviderSimple* p, int property) {
    VARIANT v;
    EXPECT_EQ(p->GetPropertyValue(property, &v), S_OK);
    std::wstring s = v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"?";
    VariantClear(&v);
    return s;
  }

  // Folds booleans to 1 and 0 and passes integers through, so one int column in a table can hold
  // either. -1 marks a value of another type, or an empty one.
  static int number(IRawElementProviderSimple* p, int property) {
    VARIANT v;
    EXPECT_EQ(p->GetPropertyValue(property, &v), S_OK);
    if (v.vt == VT_BOOL) return v.boolVal == VARIANT_TRUE ? 1 : 0;
    return v.vt == VT_I4 ? v.lVal : -1;
  }

  // The name of the element a navigation reaches, "-" for none.
  static std::wstring nameOf(IRawElementProviderFragment* f) {
    // "-" means the navigation ended, "?" that an element was reached which does not offer the
    // simple provider interface. Keeping them apart stops a broken element from passing as the end
    // of a walk.
    if (!f) return L"-";
    auto simple = as<IRawElementProviderSimple>(f, iidSimple);
    return simple.p ? text(simple.p, propName) : L"?";
  }
};

// A role shows its patterns in two ways, as interfaces on the provider and through
// GetPatternProvider, and both have to agree. The fragment interface is expected on each row, the
// fragment root on the window alone.
TEST_F(providerTest, EachElementOffersThePatternsOfItsRole) {
  struct row {
    const char* key;
    bool root, invoke, toggle, range;
  };
  const row rows[] = {
      {"", true, false, false, false},
      {"text:0", false, false, false, false},
      {"button:Install:0", false, true, false, false},
      {"check box:Linux:0", false, false, true, false},
      {"bar", false, false, false, true},
      {"status", false, false, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.key);
    auto p = of(r.key);
    EXPECT_NE(as<IRawElementProviderFragment>(p.p, iidFragment).p, nullptr);
    EXPECT_EQ(as<IRawElementProviderFragmentRoot>(p.p, iidFragmentRoot).p != nullptr, r.root);
    EXPECT_EQ(as<IInvokeProvider>(p.p, iidInvoke).p != nullptr, r.invoke);
    EXPECT_EQ(as<IToggleProvider>(p.p, iidToggle).p != nullptr, r.toggle);
    EXPECT_EQ(as<IRangeValueProvider>(p.p, iidRangeValue).p != nullptr, r.range);
    // A pattern the element lacks is no failure: the call still returns S_OK and leaves the
    // pointer null.
    ref<IUnknown> pattern;
    ASSERT_EQ(p->GetPatternProvider(patternInvoke, pattern.put()), S_OK);
    EXPECT_EQ(pattern.p != nullptr, r.invoke);
  }
  // The options are a set of bits, so one bit is tested and others may be set beside it.
  int options = 0;
  ASSERT_EQ(root->get_ProviderOptions(&options), S_OK);
  EXPECT_TRUE(options & serverSideProvider);
}

TEST_F(providerTest, PropertiesAreTheTreesNamesRolesAndStates) {
  struct row {
    const char* key;
    const wchar_t* name;
    int type, enabled, focused, focusable;
  };
  // Focusable is 1 just for Install and Linux, which have a target and are enabled. Back has
  // target 1 but is disabled, and the bar is enabled but has no target, so both give 0.
  const row rows[] = {
      {"", L"Trellic", typeWindow, 1, 0, 0},
      {"text:0", L"Trellic", typeText, 1, 0, 0},
      {"screen", L"Choose", typePane, 1, 0, 0},
      {"button:Install:0", L"Install", typeButton, 1, 1, 1},
      {"button:Back:0", L"Back", typeButton, 0, 0, 0},
      {"check box:Linux:0", L"Linux", typeCheckBox, 1, 0, 1},
      {"bar", L"Progress", typeProgressBar, 1, 0, 0},
      {"status", L"Saved", typeText, 1, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.key);
    auto p = of(r.key);
    EXPECT_EQ(text(p.p, propName), r.name);
    EXPECT_EQ(number(p.p, propControlType), r.type);
    EXPECT_EQ(number(p.p, propIsEnabled), r.enabled);
    EXPECT_EQ(number(p.p, propHasKeyboardFocus), r.focused);
    EXPECT_EQ(number(p.p, propIsKeyboardFocusable), r.focusable);
  }
  EXPECT_EQ(text(of("button:Install:0").p, propHelpText), L"Builds the project");
  EXPECT_EQ(text(of("button:Install:0").p, propAutomationId), L"button:Install:0");
  // The message line has the same control type as the title, so the live setting is what tells a
  // reader to announce its changes.
  EXPECT_EQ(number(of("status").p, propLiveSetting), livePolite);
  // A property the element does not have is left empty for the core to fill.
  VARIANT v;
  ASSERT_EQ(of("text:0")->GetPropertyValue(propLiveSetting, &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(providerTest, NavigationWalksTheTreeInDrawingOrder) {
  auto fragment = as<IRawElementProviderFragment>(root.p, iidFragment);
  std::vector<std::wstring> names;
  // Declared outside the block so that the screen's reference outlasts the title it was reached
  // from.
  ref<IRawElementProviderFragment> screenPart;
  {
    ref<IRawElementProviderFragment> title;
    ASSERT_EQ(fragment->Navigate(firstChild, title.put()), S_OK);
    names.push_back(nameOf(title.p));
    ASSERT_EQ(title->Navigate(nextSibling, screenPart.put()), S_OK);
  }
  ref<IRawElementProviderFragment> at;
  ASSERT_EQ(screenPart->Navigate(firstChild, at.put()), S_OK);
  while (at.p) {
    names.push_back(nameOf(at.p));
    ref<IRawElementProviderFragment> next;
    ASSERT_EQ(at->Navigate(nextSibling, next.put()), S_OK);
    // Swapping the raw pointers passes both references over without touching a count; the element
    // just left goes away with `next` at the end of the turn.
    std::swap(at.p, next.p);
  }
  // The screen's own name, "Choose", is absent because the walk steps through it without recording
  // it.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Trellic", L"Install", L"Back", L"Linux",
                                              L"Progress", L"Saved"}));

  // Back sits between two siblings and has no children, so one element covers both sibling
  // directions, the parent and an empty answer. Being disabled does not take it out of navigation.
  auto back = as<IRawElementProviderFragment>(of("button:Back:0").p, iidFragment);
  struct row {
    int direction;
    const wchar_t* reached;
  };
  for (const row& r : {row{parentOf, L"Choose"}, row{previousSibling, L"Install"},
                       row{nextSibling, L"Linux"}, row{firstChild, L"-"}}) {
    ref<IRawElementProviderFragment> to;
    ASSERT_EQ(back->Navigate(r.direction, to.put()), S_OK);
    EXPECT_EQ(nameOf(to.p), r.reached) << r.direction;
  }
  ref<IRawElementProviderFragment> above;
  // Going above the root succeeds with a null element; what lies beyond belongs to the window's
  // host, not to this tree.
  ASSERT_EQ(fragment->Navigate(parentOf, above.put()), S_OK);
  EXPECT_EQ(above.p, nullptr);
  ref<IRawElementProviderFragmentRoot> top;
  ASSERT_EQ(back->get_FragmentRoot(top.put()), S_OK);
  EXPECT_EQ(nameOf(as<IRawElementProviderFragment>(top.p, iidFragment).p), L"Trellic");
}

TEST_F(providerTest, InvokeAndTogglePressOnlyEnabledTargets) {
  ASSERT_EQ(as<IInvokeProvider>(of("button:Install:0").p, iidInvoke)->Invoke(), S_OK);
  // The refusal comes back to the caller as an error and never reaches the callback, so Back has
  // no entry in `acted` below.
  EXPECT_EQ(as<IInvokeProvider>(of("button:Back:0").p, iidInvoke)->Invoke(), notEnabled);
  auto card = as<IToggleProvider>(of("check box:Linux:0").p, iidToggle);
  int state = -1;
  ASSERT_EQ(card->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, toggleOn);
  ASSERT_EQ(card->Toggle(), S_OK);
  // Focusing goes through the same callback as pressing, with `press` false, which gives the third
  // entry.
  ASSERT_EQ(as<IRawElementProviderFragment>(of("check box:Linux:0").p, iidFragment)->SetFocus(),
            S_OK);
  EXPECT_EQ(acted, (std::vector<std::pair<std::string, bool>>{{"button:Install:0", true},
                                                              {"check box:Linux:0", true},
                                                              {"check box:Linux:0", false}}));

  // The next frame unticks the card and drops the buttons: the same providers tell so.
  node next = frameTree();
  // Removes children 0 and 1 of the screen, Install and Back, so the card that was child 2 is
  // child 0 on the next line that edits it.
  next.children[1].children.erase(next.children[1].children.begin(),
                                  next.children[1].children.begin() + 2);
  next.children[1].children[0].checked = false;
  source->show(std::make_shared<const node>(next), {}, 1);
  // `card` was fetched before the new frame was shown, so a state of off proves that it reads the
  // current tree.
  ASSERT_EQ(card->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, toggleOff);
  // Asking for a key that is no longer in the tree still yields a provider. It offers no pattern
  // and answers notAvailable, which is how a reader holding an old element learns that it has
  // gone.
  auto gone = of("button:Install:0");
  EXPECT_EQ(as<IInvokeProvider>(gone.p, iidInvoke).p, nullptr);
  VARIANT v;
  EXPECT_EQ(gone->GetPropertyValue(propName, &v), notAvailable);
  // Still the three entries from before: showing a frame and asking a vanished element act on
  // nothing.
  EXPECT_EQ(acted.size(), 3u);
}

TEST_F(providerTest, TheBarTellsItsShareAsAReadOnlyPercentage) {
  auto bar = as<IRangeValueProvider>(of("bar").p, iidRangeValue);
  // The starting values all differ from the expected ones, so a getter that returns S_OK without
  // writing its result is caught.
  double value = 0, low = -1, high = -1;
  BOOL readOnly = FALSE;
  ASSERT_EQ(bar->get_Value(&value), S_OK);
  ASSERT_EQ(bar->get_Minimum(&low), S_OK);
  ASSERT_EQ(bar->get_Maximum(&high), S_OK);
  ASSERT_EQ(bar->get_IsReadOnly(&readOnly), S_OK);
  // The node holds a share of one, so 0.42 becomes 0.42 * 100 = 42. The comparison allows for
  // rounding because 0.42 has no exact binary form.
  EXPECT_DOUBLE_EQ(value, 42);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_TRUE(readOnly);
  EXPECT_NE(bar->SetValue(50), S_OK);
}

TEST_F(providerTest, BoundsPointsAndFocusAreInScreenCoordinates) {
  // Layout units times the scale 2 are device pixels, half a screen unit each: one unit each.
  uiaRect r{};
  ASSERT_EQ(as<IRawElementProviderFragment>(of("button:Install:0").p, iidFragment)
                ->get_BoundingRectangle(&r),
            S_OK);
  // Left is 100 + 10 and top is 200 + 100; the width is 110 - 10 and the height 140 - 100.
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 300);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 40);

  auto top = as<IRawElementProviderFragmentRoot>(root.p, iidFragmentRoot);
  struct row {
    double x, y;
    const wchar_t* name;
  };
  // Taking off the origin gives the layout point. (150, 320) is (50, 120), inside Install; (250,
  // 320) is (150, 120), inside Back, which is hit although disabled; (500, 505) is (400, 305),
  // inside the bar's ten units of height; (95, 300) has x = -5, left of the window, and hits
  // nothing.
  for (const row& p : {row{150, 320, L"Install"}, row{250, 320, L"Back"},
                       row{500, 505, L"Progress"}, row{95, 300, L"-"}}) {
    ref<IRawElementProviderFragment> got;
    ASSERT_EQ(top->ElementProviderFromPoint(p.x, p.y, got.put()), S_OK);
    EXPECT_EQ(nameOf(got.p), p.name) << p.x << "," << p.y;
  }
  ref<IRawElementProviderFragment> focused;
  ASSERT_EQ(top->GetFocus(focused.put()), S_OK);
  EXPECT_EQ(nameOf(focused.p), L"Install");
}

TEST_F(providerTest, RuntimeIdsStayWithTheirElement) {
  auto idOf = [this](const std::string& key) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(as<IRawElementProviderFragment>(of(key).p, iidFragment)->GetRuntimeId(&a), S_OK);
    std::vector<LONG> ids;
    // No array at all is a valid answer, and it becomes an empty list; the root relies on this.
    if (!a) return ids;
    for (LONG i = 0; i < 2; ++i) {
      LONG v = 0;
      SafeArrayGetElement(a, &i, &v);
      ids.push_back(v);
    }
    SafeArrayDestroy(a);
    return ids;
  };
  const auto install = idOf("button:Install:0");
  ASSERT_EQ(install.size(), 2u);
  // The marker asks the core to put the window's own id in front, so the number after it has to be
  // unique only within the window.
  EXPECT_EQ(install[0], appendRuntimeId);
  // A second provider for the same key gives the same id: it belongs to the key, not to the
  // provider object. Readers compare these ids to tell whether two elements are one.
  EXPECT_EQ(idOf("button:Install:0"), install);
  EXPECT_NE(idOf("button:Back:0"), install);
  EXPECT_TRUE(idOf("").empty());  // the window gives the root's
}

}  // namespace
}  // namespace trellic

namespace trellic {
namespace {

using namespace uia;

// The system's UI Automation client, as a reader uses it, where the system has one.
struct uiaClient {
  using nodeHandle = void*;
  // Loaded at run time, so a system without the library or one of its functions leaves null
  // pointers behind. usable() then says no and the test is skipped rather than failing to start.
  HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
  HRESULT(WINAPI* fromHandle)(HWND, nodeHandle*) = nullptr;
  HRESULT(WINAPI* property)(nodeHandle, int, VARIANT*) = nullptr;
  BOOL(WINAPI* release)(nodeHandle) = nullptr;

  uiaClient() {
    if (!dll) return;
    fromHandle = reinterpret_cast<decltype(fromHandle)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "UiaNodeFromHandle")));
    property = reinterpret_cast<decltype(property)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "UiaGetPropertyValue")));
    release = reinterpret_cast<decltype(release)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "UiaNodeRelease")));
  }
  bool usable() const { return fromHandle && property && release; }
};

// A window of this thread that only takes messages: the tests run without a display.
struct plainWindow {
  HWND h = nullptr;
  plainWindow() {
    WNDCLASSW wc{};
    // The default procedure knows nothing of the tree, so an answer with the tree's root has to
    // come from the uiaAnswer attached later.
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"trellic-uia-test";
    RegisterClassW(&wc);
    // A message-only window is never shown, yet messages sent to it are handled as for any other
    // window. A failed creation leaves `h` null, which the test checks before going on.
    h = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                        wc.hInstance, nullptr);
  }
  ~plainWindow() {
    if (h) DestroyWindow(h);
  }
};

// Runs `fn` on a thread of its own while this thread answers its window's messages, as a
// reader asks from another process while the window's loop runs.
template <class F>
void whilePumping(F fn) {
  // Atomic because the reader thread sets it while this thread polls it. What `fn` itself writes
  // needs no lock as long as the caller reads it after the join.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    fn();
    CoUninitialize();
    done = true;
  });
  while (!done) {
    // PeekMessageW also delivers messages sent from other threads, even when the queue is empty.
    // The client's question arrives that way, so without this loop the reader would block in its
    // call and `done` would never be set.
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // Nothing posts a message when the reader finishes, so the wait is capped at 10 ms; that
    // bounds how late the end is noticed without spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  reader.join();
}

TEST(uiaWindowTest, TheWindowAnswersTheSystemsClientWithTheTreesRoot) {
  const uiaClient client;
  if (!client.usable()) GTEST_SKIP() << "this system's UI Automation has no client functions";
  plainWindow window;
  ASSERT_NE(window.h, nullptr);
  auto source = std::make_shared<uiaSource>(window.h, nullptr);
  node root;
  root.kind = part::window;
  root.key = "window";
  root.name = "Trellic";
  source->show(std::make_shared<const node>(root), {}, 1);
  IRawElementProviderSimple* provider = uiaProvider(source, "");
  int asked = 0;
  {
    // The inner block sets how long the window answers for the provider: once `answer` is
    // destroyed, the same message gets 0 again, as checked after it.
    uiaAnswer answer(window.h, provider, [&] { ++asked; });
    std::wstring name;
    int type = 0;
    HRESULT got = E_FAIL;
    // The reader only collects results and returns early on failure; the checks follow on this
    // thread, once the join has made those results visible.
    whilePumping([&] {
      void* n = nullptr;
      got = client.fromHandle(window.h, &n);
      if (FAILED(got) || !n) return;
      VARIANT v;
      VariantInit(&v);
      if (SUCCEEDED(client.property(n, propName, &v)) && v.vt == VT_BSTR)
        name.assign(v.bstrVal, SysStringLen(v.bstrVal));
      // Frees the name's string and empties the variant, so that it can take the control type
      // next.
      VariantClear(&v);
      if (SUCCEEDED(client.property(n, propControlType, &v)) && v.vt == VT_I4) type = v.lVal;
      client.release(n);
    });
    ASSERT_EQ(got, S_OK);
    // The core may ask the window more than once for a single client call, so the count has only a
    // lower bound.
    EXPECT_GE(asked, 1);
    EXPECT_EQ(name, L"Trellic");
    EXPECT_EQ(type, typeWindow);
  }
  // Gone, the window answers as it did before.
  EXPECT_EQ(SendMessageW(window.h, WM_GETOBJECT, 0, rootObjectId), 0);
  // This provider is held as a plain pointer, so its reference is given back by hand.
  provider->Release();
}

}  // namespace
}  // namespace trellic

namespace trellic {
namespace {

TEST(uiaNewsTest, ReadersAreToldOfFocusStructureAndTheMessageLine) {
  const node base = frameTree();
  auto changed = [&](auto edit) {
    node n = base;
    edit(n);
    return n;
  };
  // The screen is child 1 of the root; the edits below go through it by the indexes that frameTree
  // sets.
  node& (*panel)(node&) = [](node& n) -> node& { return n.children[1]; };
  struct row {
    const char* what;
    node now;
    uiaNews news;
  };
  // News comes from a moved focus, a changed set of elements or a new message text. A state such
  // as the card's tick gives none, and neither does a message that becomes empty, since there is
  // nothing to read out.
  const row rows[] = {
      {"the same frame", base, {}},
      {"focus moves",
       changed([&](node& n) {
         panel(n).children[0].focused = false;
         panel(n).children[2].focused = true;
       }),
       {.focus = "check box:Linux:0"}},
      {"a card is ticked: a state, no new element",
       changed([&](node& n) { panel(n).children[2].checked = false; }),
       {}},
      {"a button goes",
       changed([&](node& n) { panel(n).children.erase(panel(n).children.begin() + 1); }),
       {.reshaped = "screen"}},
      {"another screen with its own focus",
       changed([&](node& n) {
         // Child 0 is still a copy of Install with its focus flag set; only its key changes. So
         // the new key is reported as the focus, and the changed structure is reported under the
         // screen's new key.
         panel(n).key = "screen:work";
         panel(n).children.resize(1);
         panel(n).children[0].key = "button:Cancel:0";
       }),
       {.focus = "button:Cancel:0", .reshaped = "screen:work"}},
      {"the message line says something new",
       changed([&](node& n) { panel(n).children[4].name = "Copied"; }),
       {.said = "status"}},
      {"the message line falls silent",
       changed([&](node& n) { panel(n).children[4].name.clear(); }),
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(newsBetween(base, r.now), r.news);
  }
}

}  // namespace
}  // namespace trellic

namespace trellic {
namespace {

using namespace uia;

// What the core's raise functions were handed: the event, the name of the element it was
// raised on as that element answers then, and a structure change's kind and runtime id.
struct raised {
  int event = 0;
  std::wstring name;
  // -1 and an empty list stay in place for events that carry no structure change, so the
  // comparison also catches one that wrongly brings these along.
  int change = -1;
  std::vector<int> ids = {};
  bool operator==(const raised&) const = default;
};
// The core's functions are plain function pointers with no room for a context, so the recorders
// have to share globals.
std::vector<raised> heardEvents;
bool clientsListen = true;

// The name is read while the event is being raised. An element missing from the shown tree at that
// moment is recorded as "?".
std::wstring nameNow(IRawElementProviderSimple* p) {
  VARIANT v;
  VariantInit(&v);
  std::wstring s = L"?";
  if (p->GetPropertyValue(propName, &v) == S_OK && v.vt == VT_BSTR)
    s.assign(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  return s;
}

HRESULT WINAPI recordEvent(IRawElementProviderSimple* p, int event) {
  heardEvents.push_back({.event = event, .name = nameNow(p)});
  return S_OK;
}

HRESULT WINAPI recordStructure(IRawElementProviderSimple* p, int change, int* ids, int count) {
  // The ids are copied here because the array belongs to the caller and need not outlast the call.
  heardEvents.push_back({.event = eventStructureChanged,
                         .name = nameNow(p),
                         .change = change,
                         .ids = std::vector<int>(ids, ids + count)});
  return S_OK;
}

BOOL WINAPI listening() {
  return clientsListen ? TRUE : FALSE;
}

struct eventTest : testing::Test {
  std::shared_ptr<uiaSource> source = std::make_shared<uiaSource>(nullptr, nullptr);
  uiaCore core;

  void SetUp() override {
    core.raiseEvent = recordEvent;
    core.raiseStructure = recordStructure;
    core.clientsAreListening = listening;
    // The globals outlive a test, so they are put back before the next one.
    heardEvents.clear();
    clientsListen = true;
  }

  // The link's order: the newer tree is shown to the elements first, then the news is told.
  std::vector<raised> tell(const node& before, const node& now) {
    heardEvents.clear();
    // In the other order the event for Cancel would be raised while the old tree was shown, and
    // its name would come back as "?".
    source->show(std::make_shared<const node>(now), {}, 1);
    tellReaders(core, source, before, now);
    return heardEvents;
  }
};

TEST_F(eventTest, EachChangeRaisesItsEventOnTheElementOfTheNewerTree) {
  const node base = frameTree();
  auto changed = [&](auto edit) {
    node n = base;
    edit(n);
    return n;
  };
  const node tabbed = changed([](node& n) {
    n.children[1].children[0].focused = false;
    n.children[1].children[2].focused = true;
  });
  const node work = changed([](node& n) {
    node& panel = n.children[1];
    panel.key = "screen:work";
    panel.name = "Building";
    panel.children.resize(1);
    panel.children[0].key = "button:Cancel:0";
    panel.children[0].name = "Cancel";
  });
  const node said = changed([](node& n) { n.children[1].children[4].name = "Copied"; });
  // The id is asked for before any tree with this key has been shown; it is tied to the key from
  // then on, so the event raised later must carry the same number.
  const int workId = source->idOf("screen:work");

  struct row {
    const char* what;
    const node& now;
    std::vector<raised> events;
  };
  // The lists are compared in order, so a new screen must raise the focus event before the
  // structure change.
  const row rows[] = {
      {"an idle frame", base, {}},
      {"Tab moves the ring", tabbed, {{.event = eventFocusChanged, .name = L"Linux"}}},
      {"a new screen with its own focus",
       work,
       {{.event = eventFocusChanged, .name = L"Cancel"},
        {.event = eventStructureChanged,
         .name = L"Building",
         .change = childrenInvalidated,
         .ids = {appendRuntimeId, workId}}}},
      {"the message line speaks", said, {{.event = eventLiveRegionChanged, .name = L"Copied"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(tell(base, r.now), r.events);
  }

  // The structure change names the same element the pane's provider gives as its own id.
  SAFEARRAY* ids = nullptr;
  // The last frame shown has no "screen:work", yet its provider still gives the runtime id,
  // because the id depends on the key alone.
  auto pane = ref<IRawElementProviderSimple>(uiaProvider(source, "screen:work"));
  ASSERT_EQ(as<IRawElementProviderFragment>(pane.p, iidFragment)->GetRuntimeId(&ids), S_OK);
  // Index 0 holds the marker, so the element's own number is at index 1.
  LONG at = 1, id = 0;
  SafeArrayGetElement(ids, &at, &id);
  SafeArrayDestroy(ids);
  EXPECT_EQ(id, workId);
}

TEST_F(eventTest, NothingIsRaisedWithoutAListenerOrTheCoresFunctions) {
  const node base = frameTree();
  node work = base;
  work.children[1].key = "screen:work";
  work.children[1].children.resize(1);
  work.children[1].children[0].key = "button:Cancel:0";

  clientsListen = false;
  EXPECT_TRUE(tell(base, work).empty());

  // A core without the raise functions (an older system, or Wine's) is told nothing.
  clientsListen = true;
  core.raiseEvent = nullptr;
  core.raiseStructure = nullptr;
  EXPECT_TRUE(tell(base, work).empty());
  // Without the listening function the core counts as listened to. This change brings two pieces
  // of news, focus and structure, but raiseEvent is still null, so just the structure change is
  // raised.
  core.clientsAreListening = nullptr;
  core.raiseStructure = recordStructure;
  ASSERT_EQ(tell(base, work).size(), 1u);
  EXPECT_EQ(heardEvents[0].event, eventStructureChanged);
}

}  // namespace
}  // namespace trellic
