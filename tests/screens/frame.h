#pragma once
// A headless window for the screen tests: a real App with the embedded fonts, drawn by Draw
// into a 900 x 580 image while the kit records what it was asked to draw, and clicked through
// Update exactly as the window host would.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app.h"

namespace screens_test {

struct Frame {
  std::unique_ptr<trellic::App> app;
  std::vector<trellic::drawOp> ops;
  cairo_surface_t* surface = nullptr;

  Frame();
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // One Draw of the whole window; `ops` then holds exactly its calls.
  void draw();
  // A press of the left button at a layout point, applied by the next Update to the targets of
  // the last Draw; then a fresh Draw, so `ops` shows the result.
  void click(double x, double y);
  // Moves the pointer to a layout point and draws.
  void pointAt(double x, double y);
  // One key in the next Update, then a fresh Draw.
  void press(trellic::key k, bool shift = false, bool repeat = false);
  // Typed text in the next Update, then a fresh Draw.
  void type(const std::string& text);
  // The focus rings of the last Draw.
  std::vector<trellic::drawOp> rings() const;

  // The calls of one kind whose text is `s`, in drawing order.
  std::vector<trellic::drawOp> find(trellic::drawOp::kind k, const std::string& s) const;
  // The single call of that kind and text; fails the test when there is not exactly one.
  trellic::drawOp one(trellic::drawOp::kind k, const std::string& s) const;
  // All texts drawn below the header band, in drawing order.
  std::vector<trellic::drawOp> textsBelowHeader() const;
  // The calls of one kind drawn below the header band.
  std::vector<trellic::drawOp> below(trellic::drawOp::kind k) const;
  // Whether a click target of the last Draw covers the layout point.
  bool clickable(int x, int y) const;
};

// A manifest for the screens: game "Grelt" with one required file and `choices` targets
// ("c0", "c1", ... labelled "Target 0", ... each with a note).
trellic::manifest sampleManifest(size_t choices);

}  // namespace screens_test
