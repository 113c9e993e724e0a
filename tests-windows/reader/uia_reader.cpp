// A screen reader's view of the whole Windows program, through the system's UI Automation
// client in another process, as a reader sees it: the program is started with a profile of the
// test's own, its window's tree is walked and read, and the keyboard moves the focus and
// presses a button while the reader watches the focus and the screens follow.
//
//   trellic_uia_reader.exe PROGRAM APPDATA USERPROFILE TEMP
//
// Prints each tree it reads, one element a line ("role "name" states"), and ends with status 0
// when every check held; a check that failed is named on the error output.
//
// The client functions are looked up at run time: the compiler's headers do not declare them,
// and a system whose UI Automation lacks one says so here instead of failing to start.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// --- UI Automation's client functions, written from their published descriptions ---

using nodeHandle = void*;
struct uiaCondition {
  int conditionType;  // ConditionType_True = 0
};
struct uiaCacheRequest {
  uiaCondition* viewCondition;
  int scope;  // TreeScope_Element = 1
  int* properties;
  int propertyCount;
  int* patterns;
  int patternCount;
  int elementMode;  // AutomationElementMode_Full = 1
};

constexpr int navParent = 0, navNextSibling = 1, navFirstChild = 3;
constexpr int propControlType = 30003, propName = 30005, propHasKeyboardFocus = 30008,
              propIsEnabled = 30010, propAutomationId = 30011, propHelpText = 30013;

struct client {
  HRESULT(WINAPI* fromHandle)(HWND, nodeHandle*) = nullptr;
  HRESULT(WINAPI* property)(nodeHandle, int, VARIANT*) = nullptr;
  HRESULT(WINAPI* navigate)
  (nodeHandle, int, uiaCondition*, uiaCacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
  HRESULT(WINAPI* fromVariant)(VARIANT*, nodeHandle*) = nullptr;
  BOOL(WINAPI* release)(nodeHandle) = nullptr;

  client() {
    HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
    if (!dll) return;
    auto get = [dll](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          reinterpret_cast<void*>(GetProcAddress(dll, name)));
    };
    get(fromHandle, "UiaNodeFromHandle");
    get(property, "UiaGetPropertyValue");
    get(navigate, "UiaNavigate");
    get(fromVariant, "UiaHUiaNodeFromVariant");
    get(release, "UiaNodeRelease");
  }
  bool usable() const { return fromHandle && property && navigate && fromVariant && release; }
};

const client& uia() {
  static const client c;
  return c;
}

// One element as the reader heard it.
struct heard {
  int depth = 0;
  int type = 0;
  std::wstring name, key, help;
  bool enabled = false, focused = false;
};

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

const char* roleOf(int type) {
  switch (type) {
    case 50000:
      return "button";
    case 50002:
      return "check box";
    case 50007:
      return "list item";
    case 50012:
      return "progress bar";
    case 50019:
      return "tab item";
    case 50020:
      return "text";
    case 50032:
      return "window";
    case 50033:
      return "pane";
    default:
      return "other";
  }
}

std::wstring textOf(nodeHandle n, int prop) {
  VARIANT v;
  VariantInit(&v);
  std::wstring s;
  if (SUCCEEDED(uia().property(n, prop, &v)) && v.vt == VT_BSTR && v.bstrVal)
    s.assign(v.bstrVal, SysStringLen(v.bstrVal));
  VariantClear(&v);
  return s;
}

int numberOf(nodeHandle n, int prop) {
  VARIANT v;
  VariantInit(&v);
  int out = -1;
  if (SUCCEEDED(uia().property(n, prop, &v))) {
    if (v.vt == VT_I4) out = v.lVal;
    if (v.vt == VT_BOOL) out = v.boolVal == VARIANT_TRUE;
  }
  VariantClear(&v);
  return out;
}

// The element a step leads to, or null at the end.
nodeHandle step(nodeHandle from, int direction) {
  uiaCondition all{0};
  uiaCacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
  SAFEARRAY* data = nullptr;
  BSTR shape = nullptr;
  nodeHandle to = nullptr;
  if (SUCCEEDED(uia().navigate(from, direction, &all, &request, &data, &shape)) && data) {
    LONG at[2] = {0, 0};
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(SafeArrayGetElement(data, at, &v))) uia().fromVariant(&v, &to);
    VariantClear(&v);
    SafeArrayDestroy(data);
  }
  SysFreeString(shape);
  return to;
}

void walk(nodeHandle n, int depth, std::vector<heard>& out) {
  out.push_back({depth, numberOf(n, propControlType), textOf(n, propName),
                 textOf(n, propAutomationId), textOf(n, propHelpText),
                 numberOf(n, propIsEnabled) == 1, numberOf(n, propHasKeyboardFocus) == 1});
  // Deep enough for the window, its screen and the screen's parts; a loop ends here.
  if (depth > 4 || out.size() > 400) return;
  for (nodeHandle c = step(n, navFirstChild); c;) {
    walk(c, depth + 1, out);
    nodeHandle next = step(c, navNextSibling);
    uia().release(c);
    c = next;
  }
}

// The window's element, asked for once as a reader does, and read again from there.
struct rootElement {
  nodeHandle n = nullptr;
  explicit rootElement(HWND window) {
    if (FAILED(uia().fromHandle(window, &n))) n = nullptr;
  }
  ~rootElement() {
    if (n) uia().release(n);
  }
  rootElement(const rootElement&) = delete;
  rootElement& operator=(const rootElement&) = delete;
};

std::vector<heard> readTree(const rootElement& root) {
  std::vector<heard> tree;
  if (root.n) walk(root.n, 0, tree);
  return tree;
}

void print(const char* title, const std::vector<heard>& tree) {
  std::printf("--- %s\n", title);
  for (const heard& h : tree) {
    std::printf("%*s%s \"%s\"%s%s%s%s\n", h.depth * 2, "", roleOf(h.type), narrow(h.name).c_str(),
                h.enabled ? "" : " disabled", h.focused ? " focused" : "",
                h.help.empty() ? "" : " — ", narrow(h.help).c_str());
  }
  std::fflush(stdout);
}

// --- the program under test ---

struct program {
  PROCESS_INFORMATION pi{};
  ~program() {
    if (pi.hProcess) {
      TerminateProcess(pi.hProcess, 0);
      WaitForSingleObject(pi.hProcess, 10000);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  bool running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
};

// This process's environment with the profile's folders replaced.
std::wstring environmentWith(const std::vector<std::pair<std::wstring, std::wstring>>& set) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    bool replaced = false;
    for (const auto& [name, value] : set) {
      const std::wstring prefix = name + L"=";
      if (_wcsnicmp(entry.c_str(), prefix.c_str(), prefix.size()) == 0) replaced = true;
    }
    if (!replaced) block += entry + L'\0';
  }
  FreeEnvironmentStringsW(env);
  for (const auto& [name, value] : set) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

bool start(program& p, const std::wstring& exe, std::wstring environment) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring line = L"\"" + exe + L"\"";
  return CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &si, &p.pi);
}

HWND windowOf(DWORD pid) {
  struct search {
    DWORD pid;
    HWND found;
  } s{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* wanted = reinterpret_cast<search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != wanted->pid || !IsWindowVisible(w)) return TRUE;
        wanted->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool eventually(const std::function<bool()>& cond, std::chrono::seconds patience = 60s) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A key pressed and let go on the window, as the keyboard would send it.
void key(HWND window, UINT vk, UINT scan) {
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  PostMessageW(window, WM_KEYDOWN, vk, down);
  std::this_thread::sleep_for(50ms);
  PostMessageW(window, WM_KEYUP, vk, up);
}

const heard* find(const std::vector<heard>& tree, int type, const std::wstring& name) {
  for (const heard& h : tree)
    if (h.type == type && h.name == name) return &h;
  return nullptr;
}

const heard* focusedIn(const std::vector<heard>& tree) {
  for (const heard& h : tree)
    if (h.focused) return &h;
  return nullptr;
}

// The screen's name: the pane below the window.
std::wstring screenOf(const std::vector<heard>& tree) {
  for (const heard& h : tree)
    if (h.type == 50033) return h.name;
  return {};
}

int failures = 0;
void expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  ++failures;
}

// The reader's walk through the program's screens; a fault is counted in `failures`.
void readAndWork(const std::wstring& exe, const std::wstring& environment) {
  program p;
  if (!start(p, exe, environment)) {
    expect(false, "the program starts: error " + std::to_string(GetLastError()));
    return;
  }
  HWND window = nullptr;
  if (!eventually([&] { return (window = windowOf(p.pi.dwProcessId)) != nullptr; })) {
    expect(false, "the program shows its window");
    return;
  }

  // The start screen, read as the first question reaches the window.
  const rootElement root(window);
  expect(root.n != nullptr, "the window gives the reader its element");
  std::vector<heard> tree;
  eventually([&] { return screenOf(tree = readTree(root)) == L"Your game"; });
  print("start", tree);
  expect(!tree.empty() && tree[0].type == 50032 && tree[0].name.rfind(L"Grelt", 0) == 0,
         "the window is a window named by its title");
  expect(screenOf(tree) == L"Your game", "the start screen is read");
  const heard* choose = find(tree, 50000, L"Choose what to build");
  expect(choose && choose->enabled, "Choose what to build is an enabled button");
  expect(find(tree, 50020, L"YOUR GAME") && find(tree, 50020, L"WHERE TO BUILD IT"),
         "the start screen's headings are texts");

  // Tab moves the ring; the reader's focused element follows it, button after button.
  std::vector<std::wstring> rounds;
  for (int i = 0; i < 8 && p.running(); ++i) {
    const heard* was = focusedIn(tree);
    const std::wstring before = was ? was->key : L"";
    key(window, VK_TAB, 0x0f);
    eventually(
        [&] {
          const heard* f = focusedIn(tree = readTree(root));
          return f && f->key != before;
        },
        10s);
    const heard* f = focusedIn(tree);
    rounds.push_back(f ? f->name : L"(none)");
    std::printf("Tab: focused %s \"%s\"\n", f ? roleOf(f->type) : "-",
                f ? narrow(f->name).c_str() : "");
    if (f && f->name == L"Choose what to build") break;
  }
  const heard* f = focusedIn(tree);
  expect(rounds.size() >= 2 && rounds[0] != rounds[1], "each Tab moves the reader's focus");
  expect(f && f->name == L"Choose what to build" && f->type == 50000,
         "Tab reaches Choose what to build, and the reader hears it focused");

  // Enter on the focused button: the reader sees the choose screen's tree.
  key(window, VK_RETURN, 0x1c);
  eventually([&] { return screenOf(tree = readTree(root)) == L"What to build"; });
  print("choose", tree);
  expect(screenOf(tree) == L"What to build", "Enter on the focused button opens the choose screen");
  const heard* pc = find(tree, 50002, L"This computer");
  expect(pc && pc->help == L"Windows, Linux or macOS, in a window",
         "This computer is a check box that says what it builds");
  expect(find(tree, 50002, L"Nintendo 3DS") != nullptr, "Nintendo 3DS is a check box");
  expect(p.running(), "the program runs on after the screen changed");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: trellic_uia_reader PROGRAM APPDATA USERPROFILE TEMP\n");
    return 2;
  }
  if (!uia().usable()) {
    std::fprintf(stderr, "this system's UI Automation has no client functions\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  readAndWork(argv[1], environmentWith({{L"AppData", argv[2]},
                                        {L"USERPROFILE", argv[3]},
                                        {L"TEMP", argv[4]},
                                        {L"TMP", argv[4]}}));
  // The last line is the verdict, for a caller that cannot see the status; it is written before
  // COM is shut down, which is no part of what is checked.
  std::printf("%s\n",
              failures ? "the reader found faults" : "the reader read and worked the screens");
  std::fflush(stdout);
  CoUninitialize();
  return failures ? 1 : 0;
}
