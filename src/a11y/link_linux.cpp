// The link to screen readers on Linux: the AT-SPI interfaces spoken on the accessibility bus
// with libdbus, on a thread of its own. ATK with its bridge would do the same through GLib's
// main loop, which has to turn on the thread that owns the objects: the UI thread, woken for
// every reader's question, while the frame loop otherwise sleeps. Here the UI thread only hands
// over a tree when a frame changed; the thread answers every question from its own copy and
// turns a press into an action on the UI queue.
#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "a11y/link.h"
#include "base/stamps.h"
#include "base/utf8.h"

namespace trellic {
namespace {

// Every element below the application is addressed as this prefix, a slash and its number. The
// prefix is registered as a fallback, so one handler gets the calls for all paths beneath it and
// no path has to be registered or removed as elements come and go.
constexpr const char* objectRoot = "/org/a11y/atspi/accessible";
// Lies under objectRoot too, so the same fallback serves it; cachePath does not and needs a
// registration of its own.
constexpr const char* appPath = "/org/a11y/atspi/accessible/root";
// Stands for "no object" in a reply that must carry a reference, such as a child index out of
// range or a point outside the element.
constexpr const char* nullPath = "/org/a11y/atspi/null";
constexpr const char* cachePath = "/org/a11y/atspi/cache";
constexpr const char* iAccessible = "org.a11y.atspi.Accessible";
constexpr const char* iApplication = "org.a11y.atspi.Application";
constexpr const char* iComponent = "org.a11y.atspi.Component";
constexpr const char* iAction = "org.a11y.atspi.Action";
constexpr const char* iValue = "org.a11y.atspi.Value";
constexpr const char* iText = "org.a11y.atspi.Text";
constexpr const char* iProps = "org.freedesktop.DBus.Properties";
constexpr const char* iEvents = "org.a11y.atspi.Event.Object";
// A reader asked on the bus gets its answer within this long, or the link gives up.
constexpr int askMs = 3000;

// Roles and states as the AT-SPI numbers them.
enum : std::uint32_t {
  roleCheckBox = 7,
  roleFrame = 23,
  roleLabel = 29,
  roleListItem = 32,
  rolePageTab = 37,
  rolePanel = 39,
  roleProgressBar = 42,
  rolePushButton = 43,
  roleStatusBar = 54,
  roleApplication = 75
};
// Bit positions, not masks: statesLow shifts a 1 by each of them. They go beyond 31, so a set of
// states needs 64 bits.
enum : int {
  stActive = 1,
  stChecked = 4,
  stEnabled = 8,
  stFocusable = 11,
  stFocused = 12,
  stSelectable = 22,
  stSelected = 23,
  stSensitive = 24,
  stShowing = 25,
  stVisible = 30,
  stCheckable = 41
};

// What GetRole and GetRoleName answer for one part; keeping the number and the name in one record
// lets the two answers agree.
struct partInfo {
  std::uint32_t role;
  const char* roleName;
};

partInfo infoOf(part p) {
  switch (p) {
    case part::window:
      return {roleFrame, "frame"};
    case part::screen:
      return {rolePanel, "panel"};
    case part::text:
      return {roleLabel, "label"};
    case part::button:
      return {rolePushButton, "push button"};
    case part::checkBox:
      return {roleCheckBox, "check box"};
    case part::tab:
      return {rolePageTab, "page tab"};
    case part::listItem:
      return {roleListItem, "list item"};
    case part::progressBar:
      return {roleProgressBar, "progress bar"};
    case part::status:
      return {roleStatusBar, "status bar"};
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators points at a
  // part added later. A value that matches no case is reported as a plain panel.
  return {rolePanel, "panel"};
}

// Decides who has the Action interface, who can be focused and whom GrabFocus accepts.
// interfacesOf, answer, property, statesLow and component all ask here, so what an element
// advertises and what it answers stay in step.
bool isTarget(part p) {
  return p == part::button || p == part::checkBox || p == part::tab || p == part::listItem;
}

// The same kind of gate for the Text interface: such an element's name is also its text content.
bool hasText(part p) {
  return p == part::text || p == part::status;
}

// A message is reference counted. Sending one makes libdbus take a reference of its own, so the
// owner here may drop its reference as soon as the send returns.
struct messageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using message = std::unique_ptr<DBusMessage, messageUnref>;

// For private connections only: libdbus wants those closed before the last reference goes, while a
// shared connection must not be closed by its users. Both connections in this file are opened with
// dbus_connection_open_private.
struct connectionClose {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using connection = std::unique_ptr<DBusConnection, connectionClose>;

// Initialised before any call sees it and freed on every way out, early returns included. Copying
// is off because two copies would free the same error text twice.
struct errorFree {
  DBusError e;
  errorFree() { dbus_error_init(&e); }
  ~errorFree() { dbus_error_free(&e); }
  errorFree(const errorFree&) = delete;
  errorFree& operator=(const errorFree&) = delete;
};

// --- writing values ---

class writer {
 public:
  // Appends to the end of the message's body, so the order of the calls on a writer is the order
  // of the arguments on the wire. Each method returns the writer so that calls can be chained.
  explicit writer(DBusMessage* m) { dbus_message_iter_init_append(m, &it_); }
  // Takes a copy of the iterator, for the contents of a container that open() has just started.
  explicit writer(DBusMessageIter& it) : it_(it) {}

  // libdbus copies the text but wants the address of the pointer, not the pointer itself. The text
  // must be valid UTF-8 and ends at its first zero byte.
  writer& str(const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_STRING, &p);
    return *this;
  }
  writer& path(const std::string& s) {
    const char* p = s.c_str();
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_OBJECT_PATH, &p);
    return *this;
  }
  writer& i32(std::int32_t v) {
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT32, &v);
    return *this;
  }
  writer& u32(std::uint32_t v) {
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_UINT32, &v);
    return *this;
  }
  writer& i16(std::int16_t v) {
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_INT16, &v);
    return *this;
  }
  writer& dbl(double v) {
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_DOUBLE, &v);
    return *this;
  }
  writer& boolean(bool b) {
    // A D-Bus boolean is read as a 32-bit value, so handing over the address of a one-byte bool
    // would read past it.
    dbus_bool_t v = b ? TRUE : FALSE;
    dbus_message_iter_append_basic(&it_, DBUS_TYPE_BOOLEAN, &v);
    return *this;
  }
  // A container: `fill` writes its contents.
  template <class F>
  writer& open(int type, const char* sig, F fill) {
    // The signature names the contents of an array or a variant; for a struct or a dictionary
    // entry libdbus requires null. `fill` advances the iterator inside `w`, not `sub`, so it is
    // that one that has to be closed. Nothing may be written to the outer writer until the
    // container is closed.
    DBusMessageIter sub;
    dbus_message_iter_open_container(&it_, type, sig, &sub);
    writer w(sub);
    fill(w);
    dbus_message_iter_close_container(&it_, &w.it_);
    return *this;
  }
  // An object reference: (bus name, path).
  writer& ref(const std::string& bus, const std::string& p) {
    return open(DBUS_TYPE_STRUCT, nullptr, [&](writer& w) { w.str(bus).path(p); });
  }

 private:
  DBusMessageIter it_;
};

// --- the tree as the thread keeps it ---

struct element {
  // The children live as ids in the list below; add() strips them from the node, so that comparing
  // two elements' fields never walks a subtree.
  node n;  // without its children
  int parent = -1;
  std::vector<int> children;
  int index = 0;  // in its parent
};

// One whole frame as the readers see it. The ids at the bottom are -1 where the frame has no such
// element, and no element has that id, so a lookup with it simply finds nothing. Element boxes are
// in layout units; `k` and `at` turn them into screen coordinates in boxOf.
struct snapshot {
  std::map<int, element> all;  // by id; id 0 is the application
  std::map<std::string, int> byKey;
  int window = -1, screen = -1, focused = -1, status = -1;
  screenPlace at;
  double k = 1;
  bool active = false;
};

// What the UI thread hands over.
struct frameState {
  node tree;
  screenPlace at;
  double k = 1;
  bool active = false;
};

// State falls into three groups. The UI thread alone touches ui_'s tree, at_ and marks_; pending_
// crosses between the threads under mu_; bus_, now_, ids_ and the names belong to the link's
// thread and need no lock. A new member should go into one of these groups, and a method should
// use only its own thread's.
class atspiLink final : public readerLink {
 public:
  atspiLink(App& app, std::string sessionBus) : app_(app), session_(std::move(sessionBus)) {
    // Non-blocking, so neither a poke nor the read that clears it can hang.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started in the constructor's body, when all members are initialised, including those
    // declared after thread_. Without the event descriptor no thread starts, live_ stays false and
    // frameDone returns at once.
    if (wake_ >= 0) thread_ = std::thread([this] { run(); });
  }

  ~atspiLink() override {
    // Set before the poke, so the loop that the poke wakes finds it. The descriptor is closed only
    // after the join, because the thread polls it until it ends.
    stop_ = true;
    poke();
    if (thread_.joinable()) thread_.join();
    if (wake_ >= 0) close(wake_);
  }

  atspiLink(const atspiLink&) = delete;
  atspiLink& operator=(const atspiLink&) = delete;

  void frameDone(App& app, const screenPlace& at) override {
    // False until the thread has reached the registry and again once its loop has ended; in both
    // cases a frame costs just this load.
    if (!live_.load(std::memory_order_acquire)) return;
    const bool drew = app.drawnFrame == app.frame && !app.damage.empty();
    const bool active = app.in.focused;
    // What can change for a reader without a drawn frame. Building the tree is the dear part, so
    // it is skipped when nothing was drawn, these are as before and the thread has not asked for a
    // first tree.
    const auto marks = std::make_tuple(app.focus, app.focusScreen, app.scr, app.title, active);
    if (!drew && marks == marks_ && !wanted_.exchange(false)) return;
    marks_ = marks;
    node tree = treeOf(app);
    // A redraw often changes only pixels. The same tree at the same place is not handed over
    // again, so the thread is not woken for it.
    if (ui_->tree && tree == *ui_->tree && at.x == at_.x && at.y == at_.y) return;
    // Two copies on purpose: this one stays with the UI thread for the actions of readers, the
    // other is moved to the link's thread, which takes it apart in add().
    ui_->tree = std::make_shared<const node>(tree);
    at_ = at;
    {
      std::lock_guard lock(mu_);
      // Overwrites a frame the thread has not fetched yet. Only the newest matters, since the
      // events come from comparing it with the snapshot the thread last took.
      pending_ = frameState{std::move(tree), at, app.k, active};
    }
    poke();
  }

 private:
  void poke() {
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    // Adds one to the event counter. Several pokes before the thread wakes merge into one wake-up,
    // which is enough because pending_ holds a single frame.
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
  }

  // --- the thread ---

  void run() {
    dbus_threads_init_default();
    if (!connect()) return;
    // Only after connect() succeeded. The request for a tree and the nudge follow, because the
    // launcher may be sitting on an unchanged frame and would otherwise hand over nothing until
    // the next change.
    live_.store(true, std::memory_order_release);
    wanted_ = true;
    app_.nudge();
    while (!stop_) {
      // Messages that libdbus has already read sit in its own queue and no longer make the socket
      // readable. They must be emptied before poll, or a reader's question could wait until some
      // unrelated wake-up.
      while (dbus_connection_get_dispatch_status(bus_.get()) == DBUS_DISPATCH_DATA_REMAINS)
        dbus_connection_dispatch(bus_.get());
      // Replies and events are only queued when sent. Everything queued by the dispatch above or
      // by the last takeFrame goes out here, before the thread sleeps without a time limit.
      dbus_connection_flush(bus_.get());
      int fd = -1;
      if (!dbus_connection_get_unix_fd(bus_.get(), &fd)) break;
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
      // An interrupted poll leaves nothing usable in the result fields, so the round starts again,
      // which also looks at stop_.
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        std::uint64_t n = 0;
        // Resets the counter to zero; left unread, it would make every later poll return at once.
        [[maybe_unused]] auto got = read(wake_, &n, sizeof n);
        takeFrame();
      }
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        // Reads without waiting and only fills the queue; the messages are dispatched at the top
        // of the next round. False means the bus has gone, which ends the loop.
        if (!dbus_connection_read_write(bus_.get(), 0)) break;
      }
      if (!dbus_connection_get_is_connected(bus_.get())) break;
    }
    live_ = false;
  }

  // The accessibility bus's address: from the environment, else asked of the session bus's
  // launcher of it, which is not started when it does not run.
  std::optional<std::string> busAddress() {
    // With this variable set the session bus is not needed, which is why linkReaders accepts
    // either of the two addresses. An empty value counts as unset.
    if (const char* a = std::getenv("AT_SPI_BUS_ADDRESS"); a && *a) return std::string(a);
    errorFree err;
    connection session(dbus_connection_open_private(session_.c_str(), &err.e));
    if (!session || !dbus_bus_register(session.get(), &err.e)) return std::nullopt;
    message ask(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                             "GetAddress"));
    dbus_message_set_auto_start(ask.get(), FALSE);
    message answer(
        dbus_connection_send_with_reply_and_block(session.get(), ask.get(), askMs, &err.e));
    const char* address = nullptr;
    if (!answer ||
        !dbus_message_get_args(answer.get(), &err.e, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID))
      return std::nullopt;
    // `address` points into the answer, so it is copied before the answer is released on return.
    // The session connection closes here too; it served for this one question.
    return std::string(address);
  }

  // The steps build on one another: the address, the connection, the registration that gives the
  // unique name, the handlers, and last embed(). The handlers come before embed() so that whatever
  // is asked once the registry knows the application finds someone to answer. Any failure returns
  // false and the thread ends.
  bool connect() {
    const auto address = busAddress();
    if (!address || address->empty()) return false;
    errorFree err;
    bus_.reset(dbus_connection_open_private(address->c_str(), &err.e));
    if (!bus_ || !dbus_bus_register(bus_.get(), &err.e)) return false;
    // With this flag on, libdbus would end the whole process when the bus goes away. Off, only the
    // loop in run() ends and the launcher carries on without readers.
    dbus_connection_set_exit_on_disconnect(bus_.get(), FALSE);
    name_ = dbus_bus_get_unique_name(bus_.get());
    static const DBusObjectPathVTable table = {
        nullptr, &atspiLink::onMessage, nullptr, nullptr, nullptr, nullptr};
    if (!dbus_connection_register_fallback(bus_.get(), objectRoot, &table, this)) return false;
    if (!dbus_connection_register_object_path(bus_.get(), cachePath, &table, this)) return false;
    return embed();
  }

  // Tells the registry that the application is there; its answer is the desktop, our parent.
  bool embed() {
    message ask(dbus_message_new_method_call("org.a11y.atspi.Registry", appPath,
                                             "org.a11y.atspi.Socket", "Embed"));
    writer(ask.get()).ref(name_, appPath);
    errorFree err;
    message answer(dbus_connection_send_with_reply_and_block(bus_.get(), ask.get(), askMs, &err.e));
    if (!answer) return false;
    DBusMessageIter it, st;
    // The answer should be a struct of bus name and path. One of another shape still counts as
    // success: the desktop then stays empty, and parentRef falls back to our own name and the null
    // path.
    if (dbus_message_iter_init(answer.get(), &it) &&
        dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
      dbus_message_iter_recurse(&it, &st);
      const char* s = nullptr;
      dbus_message_iter_get_basic(&st, &s);
      desktopBus_ = s ? s : "";
      dbus_message_iter_next(&st);
      dbus_message_iter_get_basic(&st, &s);
      desktopPath_ = s ? s : nullPath;
    }
    return true;
  }

  // --- a new frame: the snapshot, and the events of what changed ---

  void takeFrame() {
    std::optional<frameState> f;
    {
      std::lock_guard lock(mu_);
      // Swaps under the lock and does the work outside it, so the UI thread never waits while the
      // snapshot is built and events are sent. A wake-up without a new frame, such as the one for
      // stopping, ends just below.
      f.swap(pending_);
    }
    if (!f) return;
    snapshot next;
    next.at = f->at;
    next.k = f->k;
    next.active = f->active;
    element app;
    // The application is not in the tree of the UI; it is made here as id 0, with the window as
    // its only child.
    app.n = makeNode(part::window, "", "trellic launcher", {});
    next.all[0] = app;
    add(next, std::move(f->tree), 0, 0);
    // now_ is replaced before tell() runs, since the events are worked out from `before` against
    // now_. Questions are dispatched on this same thread, so none can see a half-built snapshot.
    const snapshot before = std::move(now_);
    now_ = std::move(next);
    tell(before);
  }

  // Gives a key the same number in every frame, so a path a reader holds keeps naming the same
  // element, even one that vanishes and returns. Numbers are not reused. A key first seen after
  // ids 1 to 4 were given gets 5, and still has 5 in all later frames.
  int idOf(const std::string& key) {
    auto [it, fresh] = ids_.try_emplace(key, nextId_);
    if (fresh) ++nextId_;
    return it->second;
  }

  // Flattens one subtree into the snapshot, parent before children, so a child's recursive call
  // finds its parent's entry and appends to it in order. `e` stays valid while the recursion
  // inserts more, because a std::map does not move its elements.
  void add(snapshot& s, node n, int parent, int index) {
    const int id = idOf(n.key);
    // Taken out before `n` is moved into the element, which is kept without its subtree.
    std::vector<node> kids = std::move(n.children);
    n.children.clear();
    element& e = s.all[id];
    e.parent = parent;
    e.index = index;
    e.n = std::move(n);
    s.byKey[e.n.key] = id;
    s.all[parent].children.push_back(id);
    if (e.n.kind == part::window) s.window = id;
    if (e.n.kind == part::screen) s.screen = id;
    if (e.n.kind == part::status) s.status = id;
    if (e.n.focused) s.focused = id;
    int i = 0;
    for (node& k : kids) add(s, std::move(k), id, i++);
    // With no target focused, the screen itself is.
    if (e.n.kind == part::window && s.focused < 0) s.focused = s.screen;
  }

  // Sends what differs between two snapshots. Elements in both are compared field by field; new
  // and vanished ones are told through the child list of their parent. States come before the
  // focus and the focus before the announcements, all in the order in which they are queued.
  void tell(const snapshot& before) {
    for (const auto& [id, e] : now_.all) {
      auto old = before.all.find(id);
      if (old == before.all.end()) continue;
      const node &a = old->second.n, &b = e.n;
      if (id != 0 && a.name != b.name) event(id, "PropertyChange", "accessible-name", 0, 0, b.name);
      if (a.description != b.description)
        event(id, "PropertyChange", "accessible-description", 0, 0, b.description);
      if (a.value != b.value) event(id, "PropertyChange", "accessible-value", 0, 0, {});
      if (a.enabled != b.enabled) {
        // Two events for one field, because statesLow derives both states from `enabled`.
        event(id, "StateChanged", "enabled", b.enabled, 0, {});
        event(id, "StateChanged", "sensitive", b.enabled, 0, {});
      }
      if (a.checked != b.checked)
        event(id, "StateChanged", b.kind == part::tab ? "selected" : "checked", b.checked, 0, {});
      if (old->second.children != e.children) childrenChanged(before, old->second, id);
    }
    // On the first frame the application itself has no older self to compare with, so the loop
    // skips it and the window is reported as added here.
    if (before.all.empty()) childrenChanged(before, element{}, 0);
    if (now_.active != before.active && now_.window >= 0)
      event(now_.window, "StateChanged", "active", now_.active, 0, {});
    if (now_.focused != before.focused && now_.focused >= 0) {
      // The old holder loses the focus first, and only if it still exists; one that has gone was
      // already reported as removed.
      if (before.focused >= 0 && now_.all.count(before.focused))
        event(before.focused, "StateChanged", "focused", 0, 0, {});
      event(now_.focused, "StateChanged", "focused", 1, 0, {});
      focusEvent(now_.focused);
    }
    // A new screen is announced by its name; news on the message line politely, once.
    if (now_.screen != before.screen && now_.screen >= 0)
      announce(now_.screen, now_.all[now_.screen].n.name);
    // Compared by text, not by element, so a frame that redraws the same message stays silent, and
    // so does one that clears it.
    const std::string said = messageOf(before), saying = messageOf(now_);
    if (!saying.empty() && saying != said) announce(now_.status, saying);
  }

  static std::string messageOf(const snapshot& s) {
    auto it = s.all.find(s.status);
    return it == s.all.end() ? std::string() : it->second.n.name;
  }

  // Removed children carry their old position, added ones their new. From 2, 3, 4 to 2, 5, 4 it
  // sends "remove" at 1 for child 3, then "add" at 1 for child 5. Children that only change places
  // are in both lists and cause no event.
  void childrenChanged(const snapshot& before, const element& old, int id) {
    const element& e = now_.all[id];
    for (size_t i = 0; i < old.children.size(); ++i) {
      const int c = old.children[i];
      if (std::find(e.children.begin(), e.children.end(), c) == e.children.end())
        event(id, "ChildrenChanged", "remove", static_cast<int>(i), 0, {}, c);
    }
    for (size_t i = 0; i < e.children.size(); ++i) {
      const int c = e.children[i];
      if (std::find(old.children.begin(), old.children.end(), c) == old.children.end())
        event(id, "ChildrenChanged", "add", static_cast<int>(i), 0, {}, c);
    }
    (void)before;
  }

  std::string pathOf(int id) const {
    return id == 0 ? appPath : std::string(objectRoot) + "/" + std::to_string(id);
  }

  // One event of the Object family; `any` is a text, a child's reference (`child` >= 0), or the
  // number 0.
  void event(int id, const char* member, const char* detail, int d1, int d2,
             const std::optional<std::string>& any, int child = -1) {
    message sig(dbus_message_new_signal(pathOf(id).c_str(), iEvents, member));
    writer w(sig.get());
    // The body of every such event: the detail, two numbers, a variant and a reference to the
    // application. A child's reference wins over a text if both are given.
    w.str(detail).i32(d1).i32(d2);
    if (child >= 0) {
      w.open(DBUS_TYPE_VARIANT, "(so)", [&](writer& v) { v.ref(name_, pathOf(child)); });
    } else if (any) {
      w.open(DBUS_TYPE_VARIANT, "s", [&](writer& v) { v.str(*any); });
    } else {
      w.open(DBUS_TYPE_VARIANT, "i", [&](writer& v) { v.i32(0); });
    }
    w.ref(name_, appPath);
    dbus_connection_send(bus_.get(), sig.get(), nullptr);
  }

  void focusEvent(int id) {
    message sig(dbus_message_new_signal(pathOf(id).c_str(), "org.a11y.atspi.Event.Focus", "Focus"));
    writer w(sig.get());
    w.str("").i32(0).i32(0);
    w.open(DBUS_TYPE_VARIANT, "i", [&](writer& v) { v.i32(0); });
    w.ref(name_, appPath);
    dbus_connection_send(bus_.get(), sig.get(), nullptr);
  }

  // Polite: a reader says it once it has finished what it is saying.
  void announce(int id, const std::string& text) { event(id, "Announcement", "", 1, 0, text); }

  // --- answering ---

  static DBusHandlerResult onMessage(DBusConnection*, DBusMessage* m, void* self) {
    return static_cast<atspiLink*>(self)->answer(m);
  }

  // The element a path names; none for a path of no element.
  const element* at(const char* path, int& id) const {
    const std::string p = path ? path : "";
    if (p == appPath) {
      id = 0;
    } else {
      const std::string head = std::string(objectRoot) + "/";
      if (p.rfind(head, 0) != 0) return nullptr;
      id = std::atoi(p.c_str() + head.size());
    }
    auto it = now_.all.find(id);
    return it == now_.all.end() ? nullptr : &it->second;
  }

  DBusHandlerResult answer(DBusMessage* m) {
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const std::string iface = dbus_message_get_interface(m) ? dbus_message_get_interface(m) : "";
    const std::string member = dbus_message_get_member(m);
    if (std::string(dbus_message_get_path(m)) == cachePath) {
      if (member != "GetItems") return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
      message r(dbus_message_new_method_return(m));
      // An empty list still needs its full type, or the reader could not decode the reply.
      writer(r.get()).open(DBUS_TYPE_ARRAY, "((so)(so)(so)iiassusau)", [](writer&) {});
      return send(r);
    }
    int id = -1;
    const element* e = at(dbus_message_get_path(m), id);
    if (!e) return fail(m, "org.freedesktop.DBus.Error.UnknownObject", "no such element");
    // Each handler writes into this reply and returns whether it knew the call. On false the reply
    // is dropped unsent, with whatever was written, and an error goes out instead, so a handler
    // may give up at any point.
    message r(dbus_message_new_method_return(m));
    bool known = false;
    if (iface == iProps) {
      known = properties(m, r, *e, id, member);
    } else if (iface == iAccessible) {
      known = accessible(m, r, *e, id, member);
    } else if (iface == iComponent) {
      known = component(m, r, *e, id, member);
    } else if (iface == iAction && isTarget(e->n.kind)) {
      // Asked only for elements that list the interface; the conditions here must match those in
      // interfacesOf, or a reader is offered an interface whose calls all fail.
      known = action(m, r, *e, member);
    } else if (iface == iText && hasText(e->n.kind)) {
      known = text(m, r, *e, member);
    } else if (iface == iApplication && id == 0) {
      known = true;
      if (member == "GetLocale") {
        writer(r.get()).str("");
      } else if (member == "GetApplicationBusAddress") {
        writer(r.get()).str("");
      } else {
        known = false;
      }
    }
    if (!known) return fail(m, DBUS_ERROR_UNKNOWN_METHOD, "unknown method " + member);
    return send(r);
  }

  DBusHandlerResult send(const message& r) {
    dbus_connection_send(bus_.get(), r.get(), nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusHandlerResult fail(DBusMessage* m, const char* name, const std::string& why) {
    message r(dbus_message_new_error(m, name, why.c_str()));
    return send(r);
  }

  std::vector<std::string> interfacesOf(const element& e, int id) const {
    std::vector<std::string> out{iAccessible};
    if (id == 0) {
      out.push_back(iApplication);
      return out;
    }
    out.push_back(iComponent);
    if (isTarget(e.n.kind)) out.push_back(iAction);
    if (e.n.kind == part::progressBar) out.push_back(iValue);
    if (hasText(e.n.kind)) out.push_back(iText);
    return out;
  }

  // The application's parent is the desktop that embed() learned, an object on another program's
  // connection; every other parent is one of ours.
  void parentRef(writer& w, const element& e, int id) const {
    if (id == 0) {
      w.ref(desktopBus_.empty() ? name_ : desktopBus_,
            desktopPath_.empty() ? nullPath : desktopPath_);
    } else {
      w.ref(name_, pathOf(e.parent));
    }
  }

  // One property's value, written as a variant; false for a property it does not have.
  bool property(writer& w, const element& e, int id, const std::string& iface,
                const std::string& name) {
    // Writes the value and returns true, so each line below both answers and reports success.
    // Where no line matches nothing is written, which properties() relies on.
    auto var = [&](const char* sig, auto fill) {
      w.open(DBUS_TYPE_VARIANT, sig, fill);
      return true;
    };
    if (iface == iAccessible) {
      if (name == "Name") return var("s", [&](writer& v) { v.str(e.n.name); });
      if (name == "Description") return var("s", [&](writer& v) { v.str(e.n.description); });
      if (name == "Parent") return var("(so)", [&](writer& v) { parentRef(v, e, id); });
      if (name == "ChildCount")
        return var("i", [&](writer& v) { v.i32(static_cast<std::int32_t>(e.children.size())); });
      if (name == "Locale") return var("s", [&](writer& v) { v.str(""); });
      if (name == "AccessibleId") return var("s", [&](writer& v) { v.str(e.n.key); });
      if (name == "HelpText") return var("s", [&](writer& v) { v.str(""); });
    } else if (iface == iApplication && id == 0) {
      if (name == "ToolkitName") return var("s", [&](writer& v) { v.str("trellic"); });
      if (name == "Version") return var("s", [&](writer& v) { v.str(version); });
      if (name == "AtspiVersion") return var("s", [&](writer& v) { v.str("2.1"); });
      if (name == "Id") return var("i", [&](writer& v) { v.i32(appId_); });
    } else if (iface == iAction && isTarget(e.n.kind)) {
      if (name == "NActions") return var("i", [&](writer& v) { v.i32(1); });
    } else if (iface == iValue && e.n.kind == part::progressBar) {
      if (name == "MinimumValue") return var("d", [&](writer& v) { v.dbl(0); });
      if (name == "MaximumValue") return var("d", [&](writer& v) { v.dbl(100); });
      if (name == "MinimumIncrement") return var("d", [&](writer& v) { v.dbl(1); });
      if (name == "CurrentValue") return var("d", [&](writer& v) { v.dbl(percent(e)); });
      if (name == "Text") return var("s", [&](writer& v) { v.str(percentText(e)); });
    } else if (iface == iText && hasText(e.n.kind)) {
      if (name == "CharacterCount")
        return var("i", [&](writer& v) { v.i32(static_cast<std::int32_t>(runes(e).size())); });
      if (name == "CaretOffset") return var("i", [&](writer& v) { v.i32(-1); });
    }
    return false;
  }

  // Rounded to a tenth of a percent, while percentText cuts to whole ones: 0.4567 gives
  // round(456.7) / 10 = 45.7 here and "45%" there. A bar just short of its end therefore does not
  // read "100%".
  static double percent(const element& e) { return std::round(e.n.value * 1000) / 10; }
  static std::string percentText(const element& e) {
    return std::to_string(static_cast<int>(e.n.value * 100)) + "%";
  }
  // Offsets and lengths in the Text interface count characters, not bytes, so the UTF-8 name is
  // decoded before anything is counted or cut.
  static std::u32string runes(const element& e) { return toRunes(e.n.name); }

  bool properties(DBusMessage* m, message& r, const element& e, int id, const std::string& member) {
    const char* iface = nullptr;
    const char* name = nullptr;
    errorFree err;
    if (member == "Get") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID))
        return false;
      writer w(r.get());
      if (property(w, e, id, iface, name)) return true;
      // The call itself was understood, so this returns true with an error as its ready reply. `w`
      // still refers to the released message and must not be used after this.
      r.reset(dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_PROPERTY, name));
      return true;
    }
    if (member == "GetAll") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_STRING, &iface, DBUS_TYPE_INVALID))
        return false;
      // The names that GetAll tries, per interface. A property added to property() must be added
      // here as well to be listed; an interface missing here gets an empty list.
      static const std::map<std::string, std::vector<const char*>> names = {
          {iAccessible,
           {"Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId", "HelpText"}},
          {iApplication, {"ToolkitName", "Version", "AtspiVersion", "Id"}},
          {iAction, {"NActions"}},
          {iValue, {"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"}},
          {iText, {"CharacterCount", "CaretOffset"}}};
      writer(r.get()).open(DBUS_TYPE_ARRAY, "{sv}", [&](writer& a) {
        auto list = names.find(iface);
        if (list == names.end()) return;
        for (const char* n : list->second) {
          // Written into a scratch message first: a property it lacks leaves no entry.
          message probe(dbus_message_new_method_return(m));
          writer pw(probe.get());
          if (!property(pw, e, id, iface, n)) continue;
          a.open(DBUS_TYPE_DICT_ENTRY, nullptr, [&](writer& d) {
            d.str(n);
            property(d, e, id, iface, n);
          });
        }
      });
      return true;
    }
    if (member == "Set") {
      // The registry numbers the application; nothing else can be set.
      DBusMessageIter it, v;
      // The value is the third argument, after the names of the interface and the property, so two
      // steps lead to it. A value of another type, or one set on another element, is acknowledged
      // and changes nothing.
      if (dbus_message_iter_init(m, &it) && dbus_message_iter_next(&it) &&
          dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&it, &v);
        if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_INT32) {
          std::int32_t value = 0;
          dbus_message_iter_get_basic(&v, &value);
          if (id == 0) appId_ = value;
        }
      }
      return true;
    }
    return false;
  }

  // Collects the states in 64 bits and splits them into the two 32-bit words that GetState sends,
  // low word first. A check box has stCheckable, 41, which lands in the high word as bit 41 - 32 =
  // 9; the other states used here are below 32 and stay in the low word. The application has none.
  std::uint32_t statesLow(const element& e, int id, std::uint32_t& high) const {
    std::uint64_t s = 0;
    auto set = [&](int b) { s |= std::uint64_t{1} << b; };
    high = 0;
    if (id == 0) return 0;
    if (e.n.enabled) {
      set(stEnabled);
      set(stSensitive);
    }
    set(stVisible);
    // An element with an empty box is visible but not showing; the window counts as showing
    // whatever its box.
    if (!e.n.r.empty() || e.n.kind == part::window) set(stShowing);
    if (e.n.kind == part::window && now_.active) set(stActive);
    if (isTarget(e.n.kind) && e.n.enabled) set(stFocusable);
    if (id == now_.focused) set(stFocused);
    if (e.n.kind == part::checkBox) {
      set(stCheckable);
      if (e.n.checked) set(stChecked);
    }
    if (e.n.kind == part::tab) {
      set(stSelectable);
      if (e.n.checked) set(stSelected);
    }
    high = static_cast<std::uint32_t>(s >> 32);
    return static_cast<std::uint32_t>(s);
  }

  bool accessible(DBusMessage* m, message& r, const element& e, int id, const std::string& member) {
    writer w(r.get());
    errorFree err;
    if (member == "GetChildAtIndex") {
      std::int32_t i = 0;
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &i, DBUS_TYPE_INVALID)) return false;
      if (i >= 0 && i < static_cast<std::int32_t>(e.children.size())) {
        w.ref(name_, pathOf(e.children[static_cast<size_t>(i)]));
      } else {
        // An index out of range, negative ones included, is answered with the null reference
        // rather than an error.
        w.ref(name_, nullPath);
      }
    } else if (member == "GetChildren") {
      w.open(DBUS_TYPE_ARRAY, "(so)", [&](writer& a) {
        for (int c : e.children) a.ref(name_, pathOf(c));
      });
    } else if (member == "GetIndexInParent") {
      w.i32(id == 0 ? -1 : e.index);
    } else if (member == "GetRelationSet") {
      w.open(DBUS_TYPE_ARRAY, "(ua(so))", [](writer&) {});
    } else if (member == "GetRole") {
      w.u32(id == 0 ? roleApplication : infoOf(e.n.kind).role);
    } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
      w.str(id == 0 ? "application" : infoOf(e.n.kind).roleName);
    } else if (member == "GetState") {
      std::uint32_t high = 0;
      const std::uint32_t low = statesLow(e, id, high);
      w.open(DBUS_TYPE_ARRAY, "u", [&](writer& a) { a.u32(low).u32(high); });
    } else if (member == "GetAttributes") {
      w.open(DBUS_TYPE_ARRAY, "{ss}", [&](writer& a) {
        // Marks the message line as a live region in the terms readers know from web pages; other
        // elements send an empty dictionary.
        if (e.n.kind != part::status) return;
        for (const char* k : {"live", "container-live"}) {
          a.open(DBUS_TYPE_DICT_ENTRY, nullptr, [&](writer& d) { d.str(k).str("polite"); });
        }
      });
    } else if (member == "GetApplication") {
      w.ref(name_, appPath);
    } else if (member == "GetInterfaces") {
      w.open(DBUS_TYPE_ARRAY, "s", [&](writer& a) {
        for (const std::string& i : interfacesOf(e, id)) a.str(i);
      });
    } else {
      return false;
    }
    return true;
  }

  // An element's box in the coordinates a reader asks for: 0 the screen, 1 the window, 2 the
  // parent.
  irect boxOf(const element& e, std::uint32_t coords) const {
    const double k = now_.k, per = now_.at.perPixel;
    const double ox = coords == 0 ? now_.at.x : 0, oy = coords == 0 ? now_.at.y : 0;
    auto px = [&](int v, double o) { return static_cast<int>(std::lround(o + v * k * per)); };
    irect b{px(e.n.r.x0, ox), px(e.n.r.y0, oy), px(e.n.r.x1, ox), px(e.n.r.y1, oy)};
    // The window's parent is the application, id 0, which has no box; there the window's own
    // coordinates stand. The parent is measured in window coordinates, so this goes one level up
    // and no further.
    if (coords == 2 && e.parent > 0) {
      const irect p = boxOf(now_.all.at(e.parent), 1);
      b = {b.x0 - p.x0, b.y0 - p.y0, b.x1 - p.x0, b.y1 - p.y0};
    }
    return b;
  }

  // The deepest element under a point, for GetAccessibleAtPoint.
  int under(int id, int x, int y, std::uint32_t coords) const {
    const element& e = now_.all.at(id);
    // From the last child back, so where siblings overlap the later one wins. With no child under
    // the point the element itself is the answer.
    for (auto c = e.children.rbegin(); c != e.children.rend(); ++c) {
      const irect b = boxOf(now_.all.at(*c), coords);
      if (b.contains(x, y)) return under(*c, x, y, coords);
    }
    return id;
  }

  bool component(DBusMessage* m, message& r, const element& e, int id, const std::string& member) {
    writer w(r.get());
    errorFree err;
    std::int32_t x = 0, y = 0;
    std::uint32_t coords = 0;
    if (member == "GetExtents") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_UINT32, &coords, DBUS_TYPE_INVALID))
        return false;
      const irect b = boxOf(e, coords);
      w.open(DBUS_TYPE_STRUCT, nullptr,
             [&](writer& s) { s.i32(b.x0).i32(b.y0).i32(b.x1 - b.x0).i32(b.y1 - b.y0); });
    } else if (member == "GetPosition") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_UINT32, &coords, DBUS_TYPE_INVALID))
        return false;
      const irect b = boxOf(e, coords);
      w.i32(b.x0).i32(b.y0);
    } else if (member == "GetSize") {
      // The origin cancels out in a size, so the coordinates asked for do not matter and the call
      // takes none.
      const irect b = boxOf(e, 1);
      w.i32(b.x1 - b.x0).i32(b.y1 - b.y0);
    } else if (member == "Contains" || member == "GetAccessibleAtPoint") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y,
                                 DBUS_TYPE_UINT32, &coords, DBUS_TYPE_INVALID))
        return false;
      const bool in = boxOf(e, coords).contains(x, y);
      if (member == "Contains") {
        w.boolean(in);
      } else {
        // under() assumes that the point lies in the element it starts from, so that is tested
        // first.
        w.ref(name_, in ? pathOf(under(id, x, y, coords)) : nullPath);
      }
    } else if (member == "GetLayer") {
      w.u32(e.n.kind == part::window ? 7 : 3);  // a window, or a widget in it
    } else if (member == "GetMDIZOrder") {
      w.i16(0);
    } else if (member == "GetAlpha") {
      w.dbl(1);
    } else if (member == "GrabFocus") {
      // The answer goes back before the focus has moved: true means that the request was queued
      // for the UI thread, which looks the target up again and may find it gone.
      const bool can = isTarget(e.n.kind) && e.n.enabled;
      if (can) toUi([key = e.n.key](App& app, const node& tree) { focusTarget(app, tree, key); });
      w.boolean(can);
    } else {
      return false;
    }
    return true;
  }

  static const char* actionName(const element& e) {
    return e.n.kind == part::checkBox ? "toggle" : e.n.kind == part::button ? "press" : "click";
  }

  bool action(DBusMessage* m, message& r, const element& e, const std::string& member) {
    writer w(r.get());
    errorFree err;
    // Handled before the index is read below, because this is the one call here that has no index.
    if (member == "GetActions") {
      w.open(DBUS_TYPE_ARRAY, "(sss)", [&](writer& a) {
        a.open(DBUS_TYPE_STRUCT, nullptr,
               [&](writer& s) { s.str(actionName(e)).str(actionName(e)).str("Return"); });
      });
      return true;
    }
    std::int32_t i = 0;
    if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &i, DBUS_TYPE_INVALID)) return false;
    if (member == "GetName" || member == "GetLocalizedName" || member == "GetDescription") {
      // There is a single action, at index 0; any other index gets an empty text.
      w.str(i == 0 ? actionName(e) : "");
    } else if (member == "GetKeyBinding") {
      w.str(i == 0 ? "Return" : "");
    } else if (member == "DoAction") {
      const bool can = i == 0 && e.n.enabled;
      // The key is copied into the action, since `e` belongs to a snapshot that the next frame
      // replaces, perhaps before the UI thread gets to run it.
      if (can) toUi([key = e.n.key](App& app, const node& tree) { pressTarget(app, tree, key); });
      w.boolean(can);
    } else {
      return false;
    }
    return true;
  }

  bool text(DBusMessage* m, message& r, const element& e, const std::string& member) {
    writer w(r.get());
    errorFree err;
    const std::u32string all = runes(e);
    const auto count = static_cast<std::int32_t>(all.size());
    // Cuts characters from..to, with an end that is negative or too large meaning the end of the
    // text. For 5 characters, (2, -1) gives the last three; (4, 2) pulls the start back to 2 and
    // gives an empty text, so the subtraction never goes below zero.
    auto span = [&](std::int32_t from, std::int32_t to) {
      if (to < 0 || to > count) to = count;
      from = std::clamp<std::int32_t>(from, 0, to);
      return fromRunes(all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
    };
    std::int32_t a = 0, b = 0;
    std::uint32_t unit = 0;
    if (member == "GetText") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &a, DBUS_TYPE_INT32, &b,
                                 DBUS_TYPE_INVALID))
        return false;
      w.str(span(a, b));
    } else if (member == "GetStringAtOffset" || member == "GetTextAtOffset") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &a, DBUS_TYPE_UINT32, &unit,
                                 DBUS_TYPE_INVALID))
        return false;
      // Each text is one line of one sentence as far as a reader needs: it is read whole.
      w.str(e.n.name).i32(0).i32(count);
    } else if (member == "GetCharacterAtOffset") {
      if (!dbus_message_get_args(m, &err.e, DBUS_TYPE_INT32, &a, DBUS_TYPE_INVALID)) return false;
      // The code point as a number, or 0 for an offset outside the text.
      w.i32(a >= 0 && a < count ? static_cast<std::int32_t>(all[static_cast<size_t>(a)]) : 0);
    } else if (member == "GetNSelections") {
      w.i32(0);
    } else if (member == "GetDefaultAttributes") {
      w.open(DBUS_TYPE_ARRAY, "{ss}", [](writer&) {});
    } else {
      return false;
    }
    return true;
  }

  // Runs `fn` on the UI thread with the tree of the last frame handed over.
  // The key names the same target in the newest tree as in the one the reader saw, as long as
  // it is there; the action does nothing once the link is gone.
  template <class F>
  void toUi(F fn) {
    App& app = app_;
    app_.ui([&app, fn, side = std::weak_ptr<uiSide>(ui_)] {
      if (auto s = side.lock(); s && s->tree) fn(app, *s->tree);
    });
    // The frame loop may be asleep, and queueing alone is not relied on to wake it.
    app_.nudge();
  }

  App& app_;
  std::string session_;
  int wake_ = -1;
  std::thread thread_;
  // The flags shared without mu_: stop_ goes from the destructor to the thread, live_ from the
  // thread to frameDone, and wanted_ asks for one tree even if nothing changed.
  std::atomic<bool> stop_{false}, live_{false}, wanted_{false};

  // The UI thread's side: the tree last handed over, which the actions of readers act on.
  struct uiSide {
    std::shared_ptr<const node> tree;
  };
  // The link holds the only lasting reference, so the actions' weak pointers expire with it.
  std::shared_ptr<uiSide> ui_ = std::make_shared<uiSide>();
  screenPlace at_;
  std::tuple<int, screen, screen, std::string, bool> marks_{-2, scrStart, scrStart, "", false};

  std::mutex mu_;
  // The one slot between the threads: empty once fetched, overwritten by a newer frame.
  std::optional<frameState> pending_;

  // The thread's side.
  connection bus_;
  // Our unique name on the accessibility bus, the first half of every reference to an element of
  // ours.
  std::string name_;
  std::string desktopBus_, desktopPath_;
  std::int32_t appId_ = 0;
  snapshot now_;
  std::map<std::string, int> ids_;
  // Starts at 1 because 0 is the application, which has no key in ids_.
  int nextId_ = 1;
};

}  // namespace

std::unique_ptr<readerLink> linkReaders(App& app, void*) {
  // Without a session bus there is no accessibility bus to ask for, and asking libdbus for one
  // would start a bus of its own.
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
  if ((!session || !*session) && (!direct || !*direct)) return nullptr;
  // A missing session address becomes an empty text, which is not used: the check above then
  // guarantees a direct address, and busAddress() takes that first. The constructor only starts
  // the thread, so failing to reach the bus shows up there and not as a null link.
  return std::make_unique<atspiLink>(app, session ? session : "");
}

}  // namespace trellic
