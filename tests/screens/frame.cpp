/*
 * Feeds input to an App one step at a time and keeps the commands of the last draw for the tests
 * to search. Points come in layout units and are multiplied by the App's scale `k` before they go
 * into its input. Clicks and keys are set for a single Update and then taken back, after which the
 * window is drawn again. The queries describe the last draw, so a test that changes the App
 * directly has to draw before it asks.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include <array>

namespace screens_test {

using trellic::drawCmd;

Frame::Frame(double scale) : app(std::make_unique<trellic::App>()) {
  EXPECT_TRUE(trellic::loadFonts(*app).ok());
  auto fake = std::make_unique<testing_support::FakeServices>();
  // The plain pointer is taken before ownership moves into the App, and is valid only while the
  // App keeps these services.
  services = fake.get();
  app->sys = std::move(fake);
  // Layout comes first because its answer is the size of the image.
  const auto [w, h] = app->Layout(900, 580, scale);
  surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Far outside every target, so that nothing is hovered unless a test asks for it.
  app->in.px = -100;
  app->in.py = -100;
}

Frame::~Frame() {
  cairo_surface_destroy(surface);
}

void Frame::draw() {
  app->Draw(surface);
  // A copy, so later changes to the App's own list do not reach it.
  ops = app->cmds;
}

void Frame::click(double x, double y) {
  app->in.px = x * app->k;
  app->in.py = y * app->k;
  app->in.pressed = true;
  app->Update();
  // Left set, the press would count again in the next Update. The pointer stays where it is, so
  // the fresh draw shows whatever is now under it as hovered.
  app->in.pressed = false;
  draw();
}

bool Frame::tick() {
  app->Update();
  if (!app->drawNeeded) return false;
  draw();
  return true;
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
  // The keys are cleared after one Update, or a later tick would type the text again.
  app->Update();
  app->in.keys.clear();
  draw();
}

std::vector<drawCmd> Frame::rings() const {
  std::vector<drawCmd> out;
  for (const drawCmd& op : ops) {
    if (op.k == drawCmd::Ring) out.push_back(op);
  }
  return out;
}

std::vector<drawCmd> Frame::find(drawCmd::kind k, const std::string& s) const {
  std::vector<drawCmd> out;
  for (const drawCmd& op : ops) {
    if (op.k == k && op.s == s) out.push_back(op);
  }
  return out;
}

drawCmd Frame::one(drawCmd::kind k, const std::string& s) const {
  auto all = find(k, s);
  EXPECT_EQ(all.size(), 1u) << "\"" << s << "\" drawn " << all.size() << " times";
  // The failure above does not stop the test, so an empty command stands in where there is no
  // first one.
  return all.empty() ? drawCmd{} : all.front();
}

std::vector<drawCmd> Frame::below(drawCmd::kind k) const {
  std::vector<drawCmd> out;
  for (const drawCmd& op : ops) {
    // The header band is 96 layout units high, and a command starting exactly at 96 counts as
    // below it.
    if (op.k == k && op.y >= 96) out.push_back(op);
  }
  return out;
}

std::vector<drawCmd> Frame::textsBelowHeader() const {
  return below(drawCmd::Text);
}

void expectBoxes(const Frame& f, const std::vector<box>& want) {
  for (const box& b : want) {
    const drawCmd op = f.one(b.k, b.s);
    EXPECT_EQ((std::array{op.x, op.y, op.w, op.h}), (std::array{b.x, b.y, b.w, b.h}))
        << "\"" << b.s << "\" (x, y, w, h)";
  }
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
