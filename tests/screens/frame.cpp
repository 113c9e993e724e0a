#include "frame.h"

#include <gtest/gtest.h>

namespace screens_test {

using trellic::drawOp;

Frame::Frame() : app(std::make_unique<trellic::App>()) {
  EXPECT_TRUE(trellic::loadFonts(*app).ok());
  app->rec = &ops;
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580);
  app->Layout(900, 580, 1.0);
  // Far outside every target, so that nothing is hovered unless a test asks for it.
  app->in.px = -100;
  app->in.py = -100;
}

Frame::~Frame() {
  cairo_surface_destroy(surface);
}

void Frame::draw() {
  ops.clear();
  app->Draw(surface);
}

void Frame::click(double x, double y) {
  app->in.px = x * app->k;
  app->in.py = y * app->k;
  app->in.pressed = true;
  app->Update();
  app->in.pressed = false;
  draw();
}

void Frame::pointAt(double x, double y) {
  app->in.px = x * app->k;
  app->in.py = y * app->k;
  draw();
}

void Frame::press(trellic::key k, bool shift, bool repeat) {
  app->in.keys = {{.k = k, .shift = shift, .repeat = repeat, .text = {}}};
  app->Update();
  app->in.keys.clear();
  draw();
}

void Frame::type(const std::string& text) {
  app->in.keys = {{.k = trellic::key::text, .shift = false, .repeat = false, .text = text}};
  app->Update();
  app->in.keys.clear();
  draw();
}

std::vector<drawOp> Frame::rings() const {
  std::vector<drawOp> out;
  for (const drawOp& op : ops) {
    if (op.k == drawOp::Ring) out.push_back(op);
  }
  return out;
}

std::vector<drawOp> Frame::find(drawOp::kind k, const std::string& s) const {
  std::vector<drawOp> out;
  for (const drawOp& op : ops) {
    if (op.k == k && op.s == s) out.push_back(op);
  }
  return out;
}

drawOp Frame::one(drawOp::kind k, const std::string& s) const {
  auto all = find(k, s);
  EXPECT_EQ(all.size(), 1u) << "\"" << s << "\" drawn " << all.size() << " times";
  return all.empty() ? drawOp{} : all.front();
}

std::vector<drawOp> Frame::below(drawOp::kind k) const {
  std::vector<drawOp> out;
  for (const drawOp& op : ops) {
    if (op.k == k && op.y >= 96) out.push_back(op);
  }
  return out;
}

std::vector<drawOp> Frame::textsBelowHeader() const {
  return below(drawOp::Text);
}

bool Frame::clickable(int x, int y) const {
  for (const auto& h : app->nextHits) {
    if (h.r.contains(x, y)) return true;
  }
  return false;
}

trellic::manifest sampleManifest(size_t choices) {
  trellic::manifest m;
  m.Title = "Grelt";
  m.Repo = "plenwick/grelt-trellic";
  m.Game.Name = "Grelt";
  m.Game.Files = {"GRELT.EXE"};
  m.Note["default"] = "A short note.";
  for (size_t i = 0; i < choices; ++i) {
    const std::string n = std::to_string(i);
    m.Choices.push_back({"c" + n, "Target " + n, "Note " + n});
  }
  return m;
}

}  // namespace screens_test
