#pragma once
// What drawing needs: the device scale, the fonts and their faces, the clip, this tick's input,
// the hover state and the click targets the frame collects, with the drawing calls as methods.
// The kit knows nothing of the application record, which is built on this part; a screen draws
// with it alone.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/result.h"
#include "kit/draw_list.h"

typedef struct _cairo_surface cairo_surface_t;

namespace trellic {

// A rectangle of integers, in layout units unless said otherwise; maximum edges are outside.
struct irect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
  bool contains(int x, int y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
  bool operator==(const irect&) const = default;
};

// What a screen reader is told a click target is.
enum class role : std::uint8_t { button, checkBox, tab, listItem };

// A click target: its area and its action, and for a project of the picker's list its place
// among the projects shown (-1 for any other target), which the arrow keys walk. For a screen
// reader: what it is, its name (the label seen), what it says after the name (a choice's note,
// whole where the one drawn is shortened), whether it is ticked or selected, and how many
// commands of the frame came before it, which places it among the frame's texts.
struct hit {
  irect r;
  std::function<void()> fn;
  int listItem = -1;
  role kind = role::button;
  std::string name = {};
  std::string about = {};
  bool checked = false;
  size_t at = 0;
};

// A part of the picture that a screen reader is told of though it takes no click: a bar that
// shows progress (`value` from 0 to 1), or the message line, whose news a reader speaks when it
// comes. `at` as for a hit.
struct readerNote {
  enum kind { progress, status } k = status;
  std::string name;
  irect r;
  double value = 0;
  size_t at = 0;
};

// The keys the launcher answers to; `text` is typed text (letters, digits, blanks).
enum class key {
  tab,
  enter,
  space,
  escape,
  up,
  down,
  left,
  right,
  pageUp,
  pageDown,
  home,
  end,
  text
};

// One key press of a tick, or one piece of typed text.
struct keyPress {
  key k = key::text;
  bool shift = false;   // Shift was held
  bool repeat = false;  // the key is held down and repeats
  std::string text;     // for `key::text`, in UTF-8
  bool operator==(const keyPress&) const = default;
};

// What the window host tells the record each tick.
struct input {
  double px = 0, py = 0;        // pointer position in device pixels
  bool pressed = false;         // the left button went down in this tick
  double wheelY = 0;            // vertical wheel movement in this tick (notches, up positive)
  bool closeRequested = false;  // the user asked to close the window (its own close button)
  bool quit = false;            // the system asks the program to end (a terminate signal)
  size_t keysBeforePress = 0;   // how many of `keys` came before the press
  bool focused = true;          // the window has the keyboard focus
  std::vector<keyPress> keys;   // in the order they came
  bool operator==(const input&) const = default;
};

// The pointer in whole layout units, as click targets and hovering see it: device pixels cut to
// whole numbers, divided by the scale and cut again.
struct point {
  int x = 0, y = 0;
};
point layoutPointer(const input& in, double k);

struct fontSrc;      // a parsed font (font.h)
struct face;         // a font at one pixel size (font.h)
class fontFallback;  // the system's fonts for what the embedded ones lack (font.h)

// The palette.
color rgb(std::uint32_t v);
color lighten(color c, int d);
extern const color bg, panel, edge, ink, dim, good, warn, bad;
inline constexpr color defaultAccent{208, 52, 44, 255};
// The focus ring: white stands out at least 3:1 from the dark backgrounds around, from every
// fill of the palette, and from any accent on which the white labels of primary buttons can be
// read.
inline constexpr color focusRing{255, 255, 255, 255};

// The drawing part of the record; used on the UI thread only.
struct drawing {
  color accent = defaultAccent;  // the game's colour of primary buttons
  double k = 1.0;                // device pixels per layout unit
  std::map<std::pair<int, int>, std::unique_ptr<face>> faces;
  std::array<std::unique_ptr<fontSrc>, 3> srcs;
  std::unique_ptr<fontFallback> fallback;  // none until loadFonts
  std::vector<hit> nextHits;               // the click targets this Draw registers
  std::vector<readerNote> nextNotes;       // what else this Draw tells a screen reader
  bool hover = false;                      // the pointer is over a button of this Draw
  irect clip;
  input in;  // this tick's input, set by the host before Update

  // --- each call appends its commands to `dst` ---
  face& getFace(double size, int kind);
  void text(drawList& dst, const std::string& s, double x, double y, double size, int kind,
            color c);
  double width(const std::string& s, double size, int kind);
  std::vector<std::string> wrap(const std::string& s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(drawList& dst, double x, double y, double w, double h, color c);
  void round(drawList& dst, double x, double y, double w, double h, double r, color c);
  void dot(drawList& dst, double x, double y, color c);
  void line(drawList& dst, double x0, double y0, double x1, double y1, double w, color c);
  // The outline of a rounded rectangle, the stroke `w` wide and centred on the edge.
  void ring(drawList& dst, double x, double y, double wd, double h, double r, double w, color c);
  void button(drawList& dst, double x, double y, double w, double h, const std::string& label,
              bool primary, bool on, std::function<void()> fn);
  void card(drawList& dst, double y, double h, const std::string& label);
  // Limits what is drawn up to `unclip` to a rectangle (edges cut to whole device pixels).
  void clipTo(drawList& dst, double x, double y, double w, double h);
  void unclip(drawList& dst);

  // The device-pixel areas where `after` may look different from `before` on a surface of
  // `w` by `h` pixels; none when the lists are equal.
  std::vector<irect> changedAreas(const drawList& before, const drawList& after, int w, int h);
  // Paints `list` onto `dst` from the background up: everywhere, or only inside `areas`.
  void paint(cairo_surface_t* dst, const drawList& list, const std::vector<irect>* areas = nullptr);
};

// Parses the three embedded fonts into `srcs` (0 regular, 1 bold, 2 monospace).
Status loadFonts(drawing& d);

}  // namespace trellic
