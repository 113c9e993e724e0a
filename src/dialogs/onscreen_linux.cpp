// Keeps the folder dialog's window on the screen under X11. It talks to the X server through
// a connection of its own with XCB, whose errors are values: Xlib's error handler is one for
// the whole process, shared with the window library's connection.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"

namespace trellic {
namespace {

struct connectionClose {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using connection = std::unique_ptr<xcb_connection_t, connectionClose>;

template <class T>
struct replyFree {
  void operator()(T* r) const { std::free(r); }
};
template <class T>
using reply = std::unique_ptr<T, replyFree<T>>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::string_view(name).size()), name),
      nullptr));
  return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w) {
  reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
  if (!r) return {};
  const xcb_window_t* first = xcb_query_tree_children(r.get());
  return {first, first + xcb_query_tree_children_length(r.get())};
}

std::string utf8Name(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t utf8) {
  reply<xcb_get_property_reply_t> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, utf8, 0, 4096), nullptr));
  if (!r || r->format != 8) return {};
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(r.get()));
  return {bytes, static_cast<size_t>(xcb_get_property_value_length(r.get()))};
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
  reply<xcb_get_window_attributes_reply_t> r(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
  return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A shown window named `title` and the child of the root that holds it: the window itself, or,
// under a window manager that frames its windows, the frame.
struct found {
  xcb_window_t shown = 0;
  xcb_window_t top = 0;
};

std::optional<found> findWindow(xcb_connection_t* c, xcb_window_t root, const std::string& title,
                                xcb_atom_t name, xcb_atom_t utf8) {
  for (xcb_window_t top : children(c, root)) {
    if (utf8Name(c, top, name, utf8) == title && viewable(c, top)) return found{top, top};
    for (xcb_window_t inner : children(c, top)) {
      if (utf8Name(c, inner, name, utf8) == title && viewable(c, inner)) return found{inner, top};
    }
  }
  return std::nullopt;
}

// A connection of its own to the display that DISPLAY names, with its first screen and the
// atoms of the window names; none without a display.
struct display {
  connection c;
  xcb_screen_t screen;
  xcb_atom_t name, utf8;
};

std::optional<display> openDisplay() {
  const char* named = std::getenv("DISPLAY");
  if (!named || !*named) return std::nullopt;
  int number = 0;
  connection c(xcb_connect(nullptr, &number));
  if (xcb_connection_has_error(c.get())) return std::nullopt;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
  for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::nullopt;
  const xcb_screen_t screen = *it.data;
  const xcb_atom_t name = atom(c.get(), "_NET_WM_NAME"), utf8 = atom(c.get(), "UTF8_STRING");
  return display{std::move(c), screen, name, utf8};
}

// Moves `w` to the middle of the screen, no larger than four fifths of it, when any part of
// it lies off the screen.
void fit(xcb_connection_t* c, const xcb_screen_t& screen, xcb_window_t w) {
  reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
  if (!g) return;
  reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, w, screen.root, 0, 0), nullptr));
  if (!at) return;
  const int sw = screen.width_in_pixels, sh = screen.height_in_pixels;
  const int x = at->dst_x, y = at->dst_y, width = g->width, height = g->height;
  if (x >= 0 && y >= 0 && x + width <= sw && y + height <= sh) return;
  const uint32_t w2 = static_cast<uint32_t>(std::min(width, sw * 4 / 5));
  const uint32_t h2 = static_cast<uint32_t>(std::min(height, sh * 4 / 5));
  const uint32_t values[] = {(static_cast<uint32_t>(sw) - w2) / 2,
                             (static_cast<uint32_t>(sh) - h2) / 2, w2, h2};
  xcb_configure_window(c, w,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
}

}  // namespace

void keepOnScreen(const std::string& title, std::stop_token stop) {
  auto x = openDisplay();
  if (!x) return;
  std::mutex m;
  std::condition_variable_any tick;
  std::unique_lock lock(m);
  // The window may come late and be resized by its program after it shows: it is watched
  // until the dialog ends.
  while (!stop.stop_requested()) {
    if (auto w = findWindow(x->c.get(), x->screen.root, title, x->name, x->utf8))
      fit(x->c.get(), x->screen, w->shown);
    tick.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
  }
}

bool raiseDialog(const std::string& title) {
  auto x = openDisplay();
  if (!x) return false;
  xcb_connection_t* c = x->c.get();
  auto w = findWindow(c, x->screen.root, title, x->name, x->utf8);
  if (!w) return false;
  // Without a window manager the server restacks the window itself; with one the request goes
  // to the manager, and so does the request to activate it, sent as a pager would.
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, w->top, XCB_CONFIG_WINDOW_STACK_MODE, above);
  xcb_client_message_event_t activate{};
  activate.response_type = XCB_CLIENT_MESSAGE;
  activate.format = 32;
  activate.window = w->shown;
  activate.type = atom(c, "_NET_ACTIVE_WINDOW");
  activate.data.data32[0] = 2;  // the request comes from a pager: the user asked for it
  activate.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, x->screen.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&activate));
  // A round trip, so that both requests are with the server before the connection closes.
  reply<xcb_get_input_focus_reply_t> done(
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return done != nullptr;
}

}  // namespace trellic
