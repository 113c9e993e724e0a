#pragma once
// A headless window for the screen tests: a real App with the embedded fonts and services that
// only record what they are asked, drawn by Draw into a 900 x 580 image, its commands read
// from the frame's list, and clicked through Update exactly as the window host would.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "support/fake_services.h"

namespace screens_test {

struct Frame {
  std::unique_ptr<trellic::App> app;
  testing_support::FakeServices* services = nullptr;  // owned by app
  std::vector<trellic::drawCmd> ops;
  cairo_surface_t* surface = nullptr;

  // Drawn at `scale` device pixels per layout unit into an image of the window's size.
  explicit Frame(double scale = 1.0);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // One Draw of the whole window; `ops` then holds exactly its commands.
  void draw();
  // A press of the left button at a layout point, applied by the next Update to the targets of
  // the last Draw; then a fresh Draw, so `ops` shows the result.
  void click(double x, double y);
  // Moves the pointer to a layout point and draws.
  void pointAt(double x, double y);
  // One tick as the window host runs it: Update with the current input, then a Draw when
  // Update asks for one. Returns whether it drew.
  bool tick();
  // One key in the next Update, then a fresh Draw.
  void press(trellic::key k, bool shift = false, bool repeat = false);
  // Typed text in the next Update, then a fresh Draw.
  void type(const std::string& text);
  // The focus rings of the last Draw.
  std::vector<trellic::drawCmd> rings() const;

  // The calls of one kind whose text is `s`, in drawing order.
  std::vector<trellic::drawCmd> find(trellic::drawCmd::kind k, const std::string& s) const;
  // The single call of that kind and text; fails the test when there is not exactly one.
  trellic::drawCmd one(trellic::drawCmd::kind k, const std::string& s) const;
  // All texts drawn below the header band, in drawing order.
  std::vector<trellic::drawCmd> textsBelowHeader() const;
  // The calls of one kind drawn below the header band.
  std::vector<trellic::drawCmd> below(trellic::drawCmd::kind k) const;
  // Whether a click target of the last Draw covers the layout point.
  bool clickable(int x, int y) const;
};

// Where one command lands: a button's whole box, or a text's top-left corner (a text's
// command has no width or height, so those stay 0).
struct box {
  trellic::drawCmd::kind k = trellic::drawCmd::Text;
  std::string s;
  double x = 0, y = 0, w = 0, h = 0;
};

// Checks each row against the single command of its kind and text, the whole box at once.
void expectBoxes(const Frame& f, const std::vector<box>& want);

// A manifest for the screens: game "Grelt" with one required file and `choices` targets
// ("c0", "c1", ... labelled "Target 0", ... each with a note).
trellic::manifest sampleManifest(size_t choices);

}  // namespace screens_test
