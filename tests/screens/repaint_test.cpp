// Frames are drawn only when something may have changed, painted only where their commands
// differ from the last frame's, and the pixels come out as a whole repaint would make them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "frame.h"
#include "platform/fatal.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

// Whether the frame's image holds exactly what painting its last commands afresh gives.
::testing::AssertionResult asIfPaintedWhole(Frame& f) {
  const int w = cairo_image_surface_get_width(f.surface),
            h = cairo_image_surface_get_height(f.surface);
  cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Both images come from the same command list, so this finds areas that a partial paint left
  // stale, not commands that are wrong in themselves.
  f.app->paint(whole, f.app->cmds);
  // Cairo may hold back drawing, so both surfaces are flushed before their bytes are read
  // directly.
  cairo_surface_flush(whole);
  cairo_surface_flush(f.surface);
  // Rows are stepped by the stride, which may be more than 4 * w. One value serves both images
  // because they share format and width.
  const int stride = cairo_image_surface_get_stride(whole);
  const unsigned char* a = cairo_image_surface_get_data(whole);
  const unsigned char* b = cairo_image_surface_get_data(f.surface);
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (std::memcmp(a + y * stride + 4 * x, b + y * stride + 4 * x, 4) != 0) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
  }
  cairo_surface_destroy(whole);
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}

std::string gameFolder() {
  auto dir = testing_support::freshDir("game");
  testing_support::writeFile(dir / "GRELT.EXE", "");
  return dir.string();
}

// Overlapping areas count twice, so the sum can exceed the pixels really covered. The width is
// widened to long before it is multiplied.
long areaOf(const std::vector<irect>& areas) {
  long sum = 0;
  for (const irect& r : areas) sum += long(r.x1 - r.x0) * (r.y1 - r.y0);
  return sum;
}

bool inside(const irect& r, const irect& outer) {
  return outer.x0 <= r.x0 && outer.y0 <= r.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1;
}

// One Frame lives through all the steps of a scale, so each step is painted over what the previous
// one left behind. The order therefore matters: a stale pixel from one screen shows up in the
// comparison of the next.
TEST(Repaint, EveryChangeOfEveryScreenPaintsWhatAWholeRepaintWould) {
  for (double k : {1.0, 2.0}) {
    Frame f(k);
    App& app = *f.app;
    app.m = sampleManifest(5);
    app.st.Game = gameFolder();
    app.found = "Found in your Steam library";
    app.st.Root = testing_support::freshDir("root").string();
    const long whole = long(900 * k) * long(580 * k);
    int partial = 0;
    auto step = [&](const char* what) {
      f.draw();
      EXPECT_TRUE(asIfPaintedWhole(f)) << what << " at scale " << k;
      // Counts the steps that painted something but less than the full window. An empty damage
      // list is left out, as nothing was painted then.
      if (!app.damage.empty() && areaOf(app.damage) < whole) ++partial;
    };

    step("the start screen");
    // The raw pointer position is in pixels and needs the scale; click and pointAt take unscaled
    // units.
    f.app->in.px = 700 * k;
    f.app->in.py = 300 * k;
    step("the pointer over Change…");
    f.app->in.px = 640 * k;
    f.app->in.py = 500 * k;
    step("the pointer over the main button");
    app.msg = "That folder has no GRELT.EXE. Pick the one the game is installed in.";
    step("a message");
    app.st.Game.clear();
    step("the game gone");

    app.scr = scrChoose;
    app.msg.clear();
    step("the choose screen");
    app.toggle("c1");
    f.app->in.px = 400 * k;
    f.app->in.py = 200 * k;
    step("a ticked card under the pointer");
    app.msg = "Tick at least one thing to build; each downloads its own toolchain the first time.";
    step("a message between the bottom row's buttons");
    // press and click draw the frame themselves, so the pixels are compared at once. Going through
    // step would draw again with nothing changed.
    for (int i = 0; i < 3; ++i) {
      f.press(key::tab);
      EXPECT_TRUE(asIfPaintedWhole(f)) << "the focus ring, Tab " << i + 1 << " at scale " << k;
    }
    f.click(400, 200);
    EXPECT_TRUE(asIfPaintedWhole(f)) << "the focus ring hidden by a click at scale " << k;

    {
      // The build task writes these fields too, so they are set under the mutex, which is released
      // before the draw.
      mutexLock lock(app.mu);
      app.scr = scrWork;
      app.step = 4;
      app.steps = 11;
      app.stepText = "Analysing the data";
      app.start = std::chrono::system_clock::now() - std::chrono::seconds(754);
      app.lines = {"[4/11] Analysing the data", "  under way", ""};
    }
    // The step from 89 to 90 throws the sweep from the right end of the fill back to its start, so
    // two places far apart have to be painted: the one it left and the one it reached.
    for (std::int64_t tick : {1, 2, 3, 45, 46, 89, 90}) {
      app.frame = tick;
      step("the sweep moving");
    }
    app.details = true;
    step("the details pane");
    for (int i = 0; i < 20; ++i) {
      {
        mutexLock lock(app.mu);
        // The last entry is the line still being written: it is filled in, then a new empty one is
        // added. By the end there are 23 entries for 14 rows, so the pane has begun to scroll and
        // the rows change together.
        app.lines.back() = "line " + std::to_string(i) + " of the output, rather long: " +
                           std::string(static_cast<size_t>(i * 7), 'x');
        app.lines.emplace_back();
      }
      step("a new output line");
    }

    {
      mutexLock lock(app.mu);
      app.scr = scrFail;
      app.reason = "The compiler tool kit did not install. Install it and run the setup again.";
    }
    step("the fail screen");
    {
      mutexLock lock(app.mu);
      app.newTag = "v0.2.0";
    }
    step("the release button");

    app.scr = scrPick;
    app.games = std::vector<entry>{};
    for (int i = 0; i < 40; ++i)
      app.games->push_back(
          {"o/r" + std::to_string(i), "Game " + std::to_string(i), i % 3 ? "A" : "B"});
    // Holds one flag per game, so its length has to follow the list of 40.
    app.isBuilt.assign(40, false);
    app.isBuilt[4] = true;
    step("the picker");
    // 40.5 puts the rows between whole pixels at scale 1, and 144 is the end of the list.
    for (double scroll : {19.0, 40.5, 144.0, 0.0}) {
      app.scroll = scroll;
      step("the list scrolled");
    }
    app.plat = "B";
    step("another tab");
    // Without this count, code that repainted the whole window for each change would pass all the
    // comparisons above.
    EXPECT_GT(partial, 20) << "most changes are painted in part, at scale " << k;
  }
}

TEST(Repaint, AnUnchangedFrameIsNeitherPaintedNorShown) {
  Frame f;
  f.app->m = sampleManifest(0);
  f.draw();
  ASSERT_FALSE(f.app->damage.empty());
  // A mark that only a paint would wipe out.
  cairo_surface_flush(f.surface);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(f.surface));
  px[0] = 0xFFFF00FF;
  // Pixels written behind Cairo's back have to be announced, or it may go on using what it knew
  // before.
  cairo_surface_mark_dirty(f.surface);
  f.draw();
  EXPECT_TRUE(f.app->damage.empty());
  cairo_surface_flush(f.surface);
  EXPECT_EQ(px[0], 0xFFFF00FFu);
}

TEST(Repaint, HoverRepaintsTheButtonAlone) {
  for (double k : {1.0, 2.0}) {
    Frame f(k);
    f.app->m = sampleManifest(0);
    f.draw();
    f.pointAt(700, 300);  // over "Change…" at (674, 288), 170 by 40
    // Makes sure the pointer really hit the button, so that the damage checked below comes from
    // the hover.
    ASSERT_TRUE(f.app->hover);
    ASSERT_EQ(f.app->damage.size(), 1u);
    const auto px = [k](double v) { return static_cast<int>(v * k); };
    // Three pixels of margin are allowed around the scaled button: at scale 2 its left edge 674
    // becomes 1348 - 3 = 1345 and its right edge 844 becomes 1688 + 3 = 1691.
    const irect button{px(674) - 3, px(288) - 3, px(844) + 3, px(328) + 3};
    EXPECT_TRUE(inside(f.app->damage[0], button)) << "scale " << k;
  }
}

TEST(Repaint, AWorkScreenTickRepaintsTheBarAndNoMore) {
  Frame f(2.0);
  f.app->m = sampleManifest(0);
  {
    mutexLock lock(f.app->mu);
    f.app->scr = scrWork;
    f.app->step = 6;
    f.app->steps = 11;
    f.app->stepText = "Compiling";
    // Starting the clock now keeps the elapsed text from moving on between the two draws, which
    // would add damage outside the bar.
    f.app->start = std::chrono::system_clock::now();
  }
  f.app->details = true;
  f.app->frame = 10;
  f.draw();
  f.app->frame = 11;
  f.draw();
  ASSERT_FALSE(f.app->damage.empty());
  for (const irect& r : f.app->damage) {
    // The bar spans 196 to 210 units, so at scale 2 the damage must stay within pixel rows 389 to
    // 423, even with the details pane open.
    EXPECT_GE(r.y0, 2 * 196 - 3);
    EXPECT_LE(r.y1, 2 * 210 + 3);
  }
  // The sweep moves by a few units per tick: far less than the bar.
  EXPECT_LT(areaOf(f.app->damage), 2 * 828 * 2 * 14 / 4);
}

TEST(Redraw, AnIdleScreenAsksForADrawOncePerSecondAtMost) {
  Frame f;
  f.app->m = sampleManifest(0);
  EXPECT_TRUE(f.tick()) << "the first frame";
  int drawn = 0;
  // Ninety ticks with one check in thirty give three draws; the first frame is not counted.
  for (int i = 0; i < 90; ++i) drawn += f.tick();
  EXPECT_EQ(drawn, 3);
}

// Between ticks the host's loop sleeps as long as the record allows: only the start screen reads
// something from outside the record (whether the game folder is still there), once a second;
// the other screens wait for an event, but for the work screen and the screenshot mode, which
// move by the tick.
TEST(Redraw, AnIdleScreenLetsTheLoopSleepUntilItsNextCheck) {
  struct tc {
    const char* what;
    std::function<void(App&)> set;
    std::int64_t afterSettling;  // what the next, idle tick says
  } cases[] = {
      {"start", [](App& a) { a.scr = scrStart; }, 29},
      {"choose", [](App& a) { a.scr = scrChoose; }, App::noTickDue},
      {"done", [](App& a) { a.scr = scrDone; }, App::noTickDue},
      {"fail", [](App& a) { a.scr = scrFail; }, App::noTickDue},
      {"pick",
       [](App& a) {
         a.games = std::vector<entry>{{"owner/a", "A", "PC"}};
         a.isBuilt = {false};
         a.toPicker();
       },
       App::noTickDue},
      {"work", [](App& a) { a.scr = scrWork; }, 1},
      {"screenshot mode", [](App& a) { a.shots = "/nowhere"; }, 1},
  };
  for (const auto& t : cases) {
    Frame f;
    f.app->m = sampleManifest(2);
    t.set(*f.app);
    // The first frame changes everything: one more tick follows it.
    EXPECT_TRUE(f.tick()) << t.what;
    EXPECT_EQ(f.app->ticksUntilDue(), 1) << t.what << ": right after a change";
    f.tick();
    // The start screen's check comes 30 ticks after the first draw, and this second tick has used
    // up one of them, hence 29.
    EXPECT_EQ(f.app->ticksUntilDue(), t.afterSettling) << t.what;
    if (t.afterSettling != 29) continue;
    // Eleven ticks after the first Draw the check is nineteen ticks away; when it comes, it
    // draws.
    f.app->frame += 9;
    // The frame counter is moved on by 9 and the tick adds one: with the settling tick that makes
    // 11 since the first draw, and 30 - 11 = 19.
    f.tick();
    EXPECT_EQ(f.app->ticksUntilDue(), 19) << t.what;
    f.app->frame += 18;
    EXPECT_TRUE(f.tick()) << t.what << ": the check";
    EXPECT_EQ(f.app->ticksUntilDue(), 30) << t.what << ": nothing changed there";
  }
}

TEST(Redraw, AChangeOrAPointerShapeToSetKeepsTheLoopTicking) {
  Frame f;
  f.app->m = sampleManifest(2);
  f.app->scr = scrChoose;
  f.tick();
  f.tick();
  ASSERT_EQ(f.app->ticksUntilDue(), App::noTickDue);
  // The pointer onto a target: that Draw hovers it; the hand shows from the next Update.
  f.pointAt(100, 538);
  EXPECT_TRUE(f.app->hover);
  EXPECT_FALSE(f.app->handCursor);
  // The hover is known but the pointer shape is not set yet. If the loop slept here, the old shape
  // would stay until some other event.
  EXPECT_EQ(f.app->ticksUntilDue(), 1);
  f.tick();
  EXPECT_TRUE(f.app->handCursor);
  f.tick();
  EXPECT_EQ(f.app->ticksUntilDue(), App::noTickDue);
}

TEST(Redraw, EachCauseAsksForADraw) {
  struct tc {
    const char* name;
    std::function<void(App&)> cause;
  } cases[] = {
      {"a pointer move", [](App& a) { a.in.px = 300; }},
      {"a press off every target", [](App& a) { a.in.pressed = true; }},
      {"the wheel", [](App& a) { a.in.wheelY = 1; }},
      {"a key",
       [](App& a) { a.in.keys = {{.k = key::tab, .shift = false, .repeat = false, .text = {}}}; }},
      {"the window losing the focus", [](App& a) { a.in.focused = false; }},
      {"a queued action", [](App& a) { a.ui([] {}); }},
      {"output from the build task",
       [](App& a) { std::thread([&a] { a.out("compiling\n", nullptr); }).join(); }},
      {"the work screen", [](App& a) { a.scr = scrWork; }},
      {"the screenshot mode", [](App& a) { a.shots = "/nowhere"; }},
  };
  for (const auto& t : cases) {
    Frame f;
    f.app->m = sampleManifest(0);
    f.tick();
    // The screen has to be at rest first. The tick after the cause is just the third, well before
    // the check at thirty, so a draw there can be put down to the cause.
    ASSERT_FALSE(f.tick()) << t.name << ": nothing changed yet";
    t.cause(*f.app);
    EXPECT_TRUE(f.tick()) << t.name;
    f.app->in.pressed = false;
    f.app->in.wheelY = 0;
    f.app->in.keys.clear();
  }
}

TEST(Redraw, AKeyHeldDownDrawsEveryTickItRepeats) {
  Frame f;
  f.app->m = sampleManifest(0);
  f.tick();
  // The keys are left in place for both ticks, so comparing the input with that of the tick before
  // would find no change. Tab acts on repeats, unlike Enter and Space, which act once per press.
  f.app->in.keys = {{.k = key::tab, .shift = false, .repeat = true, .text = {}}};
  EXPECT_TRUE(f.tick());
  // The same input as the tick before, yet the focus moved again.
  EXPECT_TRUE(f.tick());
  EXPECT_TRUE(f.app->showRing);
}

TEST(Redraw, ANewScaleRepaintsEverything) {
  Frame f;
  f.app->m = sampleManifest(0);
  f.tick();
  f.app->Layout(900, 580, 2.0);
  EXPECT_TRUE(f.app->drawNeeded);
  EXPECT_TRUE(f.app->repaintAll);
  // A second call with the same scale before the draw must not lose the pending repaint; the tick
  // then carries it out and clears the flag.
  f.app->Layout(900, 580, 2.0);
  f.tick();
  EXPECT_FALSE(f.app->repaintAll);
  f.app->Layout(900, 580, 2.0);
  EXPECT_FALSE(f.app->drawNeeded);
}

}  // namespace
