/*
 * Drives the app frame by frame on a test canvas and checks input, closing, the window title and
 * the header. Drawing collects click targets in nextHits; the next Update takes them over into
 * hits and only then tests the press, so a click needs a draw before it. Update also runs the
 * queued actions and decides whether the loop goes on, which during a build depends on an earlier
 * close. The header tests read the recorded draw commands in layout units and the canvas in device
 * pixels. Fields that a task may share are set under the app's lock.
 */
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "base/stamps.h"
#include "kit/canvas.h"
#include "support/sandbox.h"
#include "term/term.h"

namespace {

using kit_testing::canvas;
using namespace trellic;

// One frame as the host runs it: Draw, then whatever a screen would draw, then the next Update
// with this tick's input.
struct frameLoop : canvas {
  using canvas::canvas;

  template <class F>
  void draw(F&& screen) {
    // Draw comes first, so targets of the header and the current screen are registered ahead of
    // the test's own and win where they overlap.
    app.Draw(surface);
    screen();
  }
  loop tick(bool pressed = false) {
    app.in.pressed = pressed;
    const loop r = app.Update();
    // Only the press is taken back after the tick. Other input, such as closeRequested or wheelY,
    // stays set until the test changes it.
    app.in.pressed = false;
    return r;
  }
  // The point is in device pixels, which equal layout units only at scale 1.
  loop clickAt(double x, double y) {
    pointAt(x, y);
    return tick(true);
  }
};

TEST(Click, FirstRegisteredOfOverlappingTargetsRunsAlone) {
  frameLoop f;
  std::vector<std::string> ran;
  f.draw([&] {
    f.app.button(f.dst, 100, 100, 200, 40, "A", false, true, [&] { ran.push_back("A"); });
    f.app.button(f.dst, 150, 110, 200, 40, "B", false, true, [&] { ran.push_back("B"); });
  });
  f.clickAt(160, 120);
  EXPECT_EQ(ran, std::vector<std::string>{"A"});
  // There is no draw between the two clicks: the targets stay in force until another frame is
  // drawn.
  f.clickAt(320, 120);  // only B reaches here
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
}

// A target holds its first row and column but not the one at start plus size: x from 100 to 199
// for a width of 100, y from 100 to 149 for a height of 50.
TEST(Click, TheRowAndColumnPastTheMaximumEdgeMiss) {
  struct tc {
    double x, y;
    bool hits;
  } cases[] = {
      {100, 100, true},  {199, 149, true}, {200, 120, false},
      {150, 150, false}, {99, 120, false}, {150, 99, false},
  };
  for (const auto& t : cases) {
    frameLoop f;
    int runs = 0;
    f.draw([&] { f.app.button(f.dst, 100, 100, 100, 50, "Go", false, true, [&] { ++runs; }); });
    f.clickAt(t.x, t.y);
    EXPECT_EQ(runs, t.hits ? 1 : 0) << t.x << "," << t.y;
  }
}

TEST(Click, AHeldButtonFiresOnceOnThePressTick) {
  frameLoop f;
  int runs = 0;
  auto screen = [&] { f.app.button(f.dst, 100, 100, 100, 50, "Go", false, true, [&] { ++runs; }); };
  f.draw(screen);
  f.clickAt(120, 120);
  for (int i = 0; i < 3; ++i) {  // still held, then released
    // The button is drawn anew under the pointer each time, so only the missing press keeps it
    // from firing again.
    f.draw(screen);
    f.tick(false);
  }
  EXPECT_EQ(runs, 1);
}

TEST(Click, ScaleTwoMapsDevicePixelsToLayoutUnits) {
  frameLoop f(2.0);
  EXPECT_EQ(f.app.Layout(900, 580, 2.0), (std::pair<int, int>{1800, 1160}));
  EXPECT_EQ(f.app.Layout(900, 580, 1.5), (std::pair<int, int>{1350, 870}));
  // Sets the scale back to 2 after the call with 1.5, since the clicks below count on it.
  f.app.Layout(900, 580, 2.0);
  std::vector<std::string> ran;
  f.draw([&] {
    // This button sits where the click would land if pixels were not converted, and is registered
    // first, so it would win. Device 200, 100 halves to 100, 50, the first corner of the other
    // button.
    f.app.button(f.dst, 200, 100, 20, 20, "device", false, true, [&] { ran.push_back("device"); });
    f.app.button(f.dst, 100, 50, 20, 20, "layout", false, true, [&] { ran.push_back("layout"); });
  });
  f.clickAt(200, 100);
  f.clickAt(199.9, 99.9);  // device 199, 99 -> layout 99, 49: outside both
  EXPECT_EQ(ran, std::vector<std::string>{"layout"});
}

TEST(Click, UsesTheTargetsOfTheLastCompletedDraw) {
  frameLoop f;
  f.app.scr = static_cast<screen>(42);  // no screen, so no targets but the test's own
  int old = 0;
  f.draw([&] { f.app.button(f.dst, 100, 100, 100, 50, "Go", false, true, [&] { ++old; }); });
  f.tick();
  f.app.Draw(f.surface);  // a frame without the button
  EXPECT_TRUE(f.app.nextHits.empty());
  EXPECT_EQ(f.app.hits.size(), 1u);  // still the last tick's targets
  // Update takes over the empty list before it looks at the press. In the other order this click
  // would run a button that is no longer on the canvas.
  f.clickAt(120, 120);
  EXPECT_EQ(old, 0);
}

TEST(Queue, AnActionQueuedWhileTheQueueRunsWaitsForTheNextTick) {
  frameLoop f;
  std::vector<std::string> ran;
  f.app.ui([&] {
    ran.push_back("first");
    // The join makes sure the new action is queued while the first one still runs. It also means
    // ui() must not wait for the running queue, or neither would finish.
    std::thread([&] { f.app.ui([&] { ran.push_back("from the task"); }); }).join();
  });
  f.app.ui([&] { ran.push_back("second"); });
  f.tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  f.tick();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "from the task"}));
}

TEST(Queue, ActionsMayTakeTheLock) {
  frameLoop f;
  bool ran = false;
  f.app.ui([&] {
    // Update must not hold mu while it runs an action, because the action may take it itself.
    trellic::mutexLock lock(f.app.mu);
    ran = true;
  });
  f.tick();
  EXPECT_TRUE(ran);
}

TEST(Close, EndsTheLoopAndRunsNothingElse) {
  for (bool quitting : {false, true}) {
    frameLoop f;
    bool ran = false;
    f.app.ui([&] { ran = true; });
    // Each round has one cause alone: the window's close, or quitting already set. Either way the
    // tick is counted, but the queued action is dropped.
    f.app.in.closeRequested = !quitting;
    f.app.quitting = quitting;
    EXPECT_EQ(f.tick(), loop::terminate);
    EXPECT_EQ(f.app.frame, 1);
    EXPECT_FALSE(ran);
  }
}

// A setup that runs until it is killed, handed to the record as a build's would be.
std::shared_ptr<term::Proc> runningSetup(App& app) {
  // The sleep outlasts the tests that use it, so an exit code of 128 + SIGKILL, 137, shows that it
  // was killed and did not end by itself. Callers must check for null, returned when it cannot
  // start.
  auto p = term::Start(testing_support::freshDir("setup").string(), "sleep", {"60"});
  EXPECT_TRUE(p.ok()) << p.error().text();
  if (!p.ok()) return nullptr;
  trellic::mutexLock lock(app.mu);
  app.proc = *p;
  app.running = true;
  return *p;
}

std::int64_t waitKilled(term::Proc& p) {
  char buf[256];
  // Reads the output until Read fails, and only then asks for the exit code.
  while (p.Read(buf, sizeof buf).ok()) {
  }
  return p.Wait();
}

TEST(Close, DuringABuildTheWindowsCloseAsksFirstAndASecondCloseStopsIt) {
  frameLoop f;
  auto p = runningSetup(f.app);
  ASSERT_TRUE(p);
  f.app.scr = scrWork;
  f.app.in.closeRequested = true;
  EXPECT_EQ(f.tick(), loop::running);
  EXPECT_EQ(f.app.msg, "A build is running. Close again to stop it.");
  // Left set, the request would count as the second close on the next tick. The 60 ticks below
  // must stay fewer than closeAgainTicks, or the later close would only ask again.
  f.app.in.closeRequested = false;
  for (int i = 0; i < 60; ++i) EXPECT_EQ(f.tick(), loop::running);
  {
    trellic::mutexLock lock(f.app.mu);
    EXPECT_FALSE(f.app.cancelled);
  }
  // The second close within a few seconds ends the build and the program.
  f.app.in.closeRequested = true;
  EXPECT_EQ(f.tick(), loop::terminate);
  EXPECT_EQ(waitKilled(*p), 128 + SIGKILL);
}

TEST(Close, AFirstCloseLongAgoAsksAgainAndItsWordsGo) {
  frameLoop f;
  auto p = runningSetup(f.app);
  ASSERT_TRUE(p);
  f.app.scr = scrWork;
  f.app.in.closeRequested = true;
  EXPECT_EQ(f.tick(), loop::running);
  f.app.in.closeRequested = false;
  // After this many ticks the first close no longer counts and its message is cleared, so the next
  // one starts over with the question.
  for (std::int64_t i = 0; i < closeAgainTicks; ++i) f.tick();
  EXPECT_EQ(f.app.msg, "");
  f.app.in.closeRequested = true;
  EXPECT_EQ(f.tick(), loop::running);
  EXPECT_EQ(f.app.msg, "A build is running. Close again to stop it.");
  // Neither close ended the build, so the setup is killed here instead of being left to its 60
  // seconds.
  p->Kill();
}

TEST(Close, ATerminateSignalOrNoBuildEndsAtOnce) {
  for (bool signal : {false, true}) {
    frameLoop f;
    std::shared_ptr<term::Proc> p;
    if (signal) {
      p = runningSetup(f.app);
      ASSERT_TRUE(p);
      // A quit ends the loop without the question even though a build runs, and still kills the
      // setup.
      f.app.in.quit = true;
    } else {
      f.app.in.closeRequested = true;
    }
    EXPECT_EQ(f.tick(), loop::terminate) << signal;
    if (p) {
      EXPECT_EQ(waitKilled(*p), 128 + SIGKILL);
    }
  }
}

TEST(Title, ABuildShowsItsProgressBeforeTheTitleUntilItEnds) {
  const std::string title = "Grelt \u2014 trellic installer v0.1.0";
  struct row {
    buildProgress p;
    std::string shown;
  };
  // The percentage counts finished steps, rounded down: step 5 of 11 gives 4 * 100 / 11 = 36, and
  // step 12 of 11 gives 100. With no steps known the step's text stands in, which also avoids
  // dividing by zero.
  const row rows[] = {
      {{}, title},
      {{.running = true, .step = 0, .steps = 0, .stepText = "Getting the trellic's source"},
       "Getting the trellic's source \u00B7 " + title},
      {{.running = true, .step = 1, .steps = 11, .stepText = "x"}, "0% \u00B7 " + title},
      {{.running = true, .step = 5, .steps = 11, .stepText = "x"}, "36% \u00B7 " + title},
      {{.running = true, .step = 12, .steps = 11, .stepText = "x"}, "100% \u00B7 " + title},
  };
  for (const row& r : rows) EXPECT_EQ(titleWith(title, r.p), r.shown);

  // The record's own progress: none once the build is cancelled or over.
  App app;
  EXPECT_EQ(app.progress(), buildProgress{});
  {
    trellic::mutexLock lock(app.mu);
    app.running = true;
    app.step = 4;
    app.steps = 8;
    app.stepText = "Compiling";
  }
  // Three of eight steps are finished: 300 / 8 = 37.5, shown as 37.
  EXPECT_EQ(titleWith(title, app.progress()), "37% \u00B7 " + title);
  {
    trellic::mutexLock lock(app.mu);
    app.cancelled = true;
  }
  // running is still true here; cancelled alone takes the progress away.
  EXPECT_EQ(titleWith(title, app.progress()), title);
}

TEST(Update, CountsFramesAndScrollsOnlyThePicker) {
  frameLoop f;
  f.app.in.wheelY = 1;
  f.app.scr = scrStart;
  EXPECT_EQ(f.tick(), loop::running);
  EXPECT_EQ(f.app.scroll, 0);
  f.app.scr = scrPick;
  // wheelY is still 1 from the tick before. A notch moves the list by 38 units against the wheel's
  // sign, so -0.5 then adds 19 and gives -19.
  f.tick();
  EXPECT_EQ(f.app.scroll, -38);
  f.app.in.wheelY = -0.5;
  f.tick();
  EXPECT_EQ(f.app.scroll, -19);
  EXPECT_EQ(f.app.frame, 3);
}

TEST(Update, ShowsTheHandOverAnEnabledTarget) {
  frameLoop f;
  auto screen = [&] { f.app.button(f.dst, 100, 100, 100, 50, "Go", false, true, [] {}); };
  f.pointAt(120, 120);
  f.draw(screen);
  f.tick();
  EXPECT_TRUE(f.app.handCursor);
  f.pointAt(20, 300);
  f.draw(screen);
  f.tick();
  EXPECT_FALSE(f.app.handCursor);
}

// Gives the first exact match, or null. The pointer leads into the list itself, so it must not be
// used after another Draw.
const drawCmd* findText(const std::vector<drawCmd>& ops, const std::string& s) {
  for (const auto& op : ops)
    if (op.k == drawCmd::Text && op.s == s) return &op;
  return nullptr;
}

// A button's label is also recorded as a Text command, so the button's own box has to be looked up
// by kind.
const drawCmd* findButton(const std::vector<drawCmd>& ops, const std::string& label) {
  for (const auto& op : ops)
    if (op.k == drawCmd::Button && op.s == label) return &op;
  return nullptr;
}

TEST(Header, BandStripeAndBackground) {
  for (double k : {1.0, 2.0}) {
    frameLoop f(k);
    f.app.accent = rgb(0x3366CC);
    f.app.Draw(f.surface);
    // The band fills rows 0 to 91, the accent stripe 92 to 95, and the background starts at 96. At
    // scale 2 the stripe starts at row 184 and the background at 192.
    EXPECT_EQ(f.at(int(5 * k), int(5 * k)), (color{11, 14, 20, 255})) << k;
    EXPECT_EQ(f.at(int(5 * k), int(91 * k)), (color{11, 14, 20, 255})) << k;
    EXPECT_EQ(f.at(int(5 * k), int(92 * k)), rgb(0x3366CC)) << k;
    EXPECT_EQ(f.at(int(895 * k), int(95 * k)), rgb(0x3366CC)) << k;
    EXPECT_EQ(f.at(int(5 * k), int(96 * k)), bg) << k;
    EXPECT_EQ(f.at(int(895 * k), int(575 * k)), bg) << k;
  }
}

TEST(Header, TitleSubtitleAndVersion) {
  for (std::string title : {"", "Grelt"}) {
    frameLoop f;
    const drawList& ops = f.app.cmds;
    f.app.m.Title = title;
    f.app.Draw(f.surface);
    const drawCmd* t = findText(ops, title.empty() ? "plenwick trellics" : title);
    ASSERT_NE(t, nullptr) << title;
    EXPECT_EQ((std::vector<double>{t->x, t->y, t->size}), (std::vector<double>{36, 20, 28}));
    EXPECT_EQ(t->font, 1);
    EXPECT_EQ(t->c, ink);
    // The subtitle is found by its place as the fourth command, so a command added before it in
    // the header shifts this index.
    const drawCmd& sub = ops[3];
    EXPECT_EQ(sub.k, drawCmd::Text);
    EXPECT_EQ((std::vector<double>{sub.x, sub.y, sub.size}), (std::vector<double>{36, 58, 15}));
    EXPECT_EQ(sub.c, dim);
    const drawCmd* v = findText(ops, version);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->font, 2);
    EXPECT_EQ(v->size, 13);
    EXPECT_EQ(v->y, 26);
    // The version ends at 864, which leaves the same margin of 36 on the right of the 900 wide
    // layout as the title has on the left.
    EXPECT_DOUBLE_EQ(v->x + f.app.width(version, 13, 2), 864);
  }
}

TEST(Header, DownloadButtonWhenANewReleaseIsKnown) {
  frameLoop f;
  f.app.scr = static_cast<screen>(42);  // no screen, so the header's targets alone
  const drawList& ops = f.app.cmds;
  f.app.Draw(f.surface);
  EXPECT_TRUE(f.app.nextHits.empty());
  {
    trellic::mutexLock lock(f.app.mu);
    f.app.newTag = "v0.2.0";
    f.app.newURL = "https://example.invalid/releases/v0.2.0";
  }
  f.app.Draw(f.surface);
  const std::string label = "v0.2.0 is out: download";
  const drawCmd* b = findButton(ops, label);
  ASSERT_NE(b, nullptr);
  // The button is as wide as its label plus 32 units and grows to the left from the fixed edge at
  // 864.
  const double w = f.app.width(label, 15, 0) + 32;
  EXPECT_DOUBLE_EQ(b->x, 864 - w);
  EXPECT_DOUBLE_EQ(b->w, w);
  EXPECT_EQ((std::vector<double>{b->y, b->h}), (std::vector<double>{50, 30}));
  EXPECT_FALSE(b->primary);
  EXPECT_TRUE(b->on);
  EXPECT_EQ(f.app.nextHits.size(), 1u);
}

// The longest tag the release check announces, in wide letters: the button stays clear of the
// subtitle beside it and the tag is cut to it, the words after it kept.
TEST(Header, ALongTagIsCutToTheButtonBesideTheSubtitle) {
  frameLoop f;
  f.app.scr = static_cast<screen>(42);
  const drawList& ops = f.app.cmds;
  {
    trellic::mutexLock lock(f.app.mu);
    f.app.newTag = std::string(100, 'W');
    f.app.newURL = "https://example.invalid/releases/w";
  }
  f.app.Draw(f.surface);
  const drawCmd& sub = ops[3];
  ASSERT_EQ(sub.y, 58);
  const drawCmd* b = nullptr;
  for (const drawCmd& op : ops) {
    // The cut label is not known beforehand, so the button is found by its row. No catalog is
    // open, so \"All games\" cannot be on that row.
    if (op.k == drawCmd::Button && op.y == 50) b = &op;
  }
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->x + b->w, 864);
  EXPECT_GE(b->x, sub.x + f.app.width(sub.s, 15, 0) + 16) << "the button covers the subtitle";
  EXPECT_TRUE(b->s.starts_with("WWW") && b->s.ends_with("W is out: download")) << b->s;
  EXPECT_NE(b->s.find("\u2026"), std::string::npos) << b->s;
  const drawCmd* label = findText(ops, b->s);
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->x, b->x);
  EXPECT_LE(label->x + f.app.width(label->s, 15, 0), b->x + b->w);
  EXPECT_EQ(f.app.nextHits.size(), 1u);
}

TEST(Header, AllGamesButtonInTheCatalogOffThePickerAndWorkScreens) {
  struct tc {
    bool catalog;
    screen scr;
    bool shown;
  } cases[] = {
      {true, scrStart, true},   {true, scrDone, true},  {true, scrFail, true},
      {true, scrChoose, true},  {true, scrPick, false}, {true, scrWork, false},
      {false, scrStart, false},
  };
  for (const auto& t : cases) {
    frameLoop f;
    const drawList& ops = f.app.cmds;
    if (t.catalog) {
      f.app.games = std::vector<entry>{{"owner/one", "One", "DOS"}};
      // isBuilt is given one flag for the one game, to keep both lists the same length.
      f.app.isBuilt.assign(1, false);
    }
    f.app.scr = t.scr;
    f.app.Draw(f.surface);
    const drawCmd* b = findButton(ops, "All games");
    if (b && b->y != 50) b = nullptr;  // the picker's own tab of that name, not the header's
    ASSERT_EQ(b != nullptr, t.shown) << t.scr;
    if (!b) continue;
    EXPECT_EQ((std::vector<double>{b->x, b->y, b->w, b->h}),
              (std::vector<double>{734, 50, 130, 30}));
    f.clickAt(750, 60);
    EXPECT_EQ(f.app.scr, scrPick);
  }
}

TEST(Header, MessageLineIsFittedToTheContentWidth) {
  frameLoop f;
  const drawList& ops = f.app.cmds;
  f.app.msg = "Could not start it: " + std::string(300, 'x');
  f.app.Draw(f.surface);
  // The message is the last command drawn. Its width limit of 828 is the 900 wide layout less 36
  // on each side, and the cut falls in the middle so that the opening words stay.
  const drawCmd& m = ops.back();
  EXPECT_EQ(m.k, drawCmd::Text);
  EXPECT_EQ((std::vector<double>{m.x, m.y, m.size}), (std::vector<double>{36, 548, 14}));
  EXPECT_EQ(m.font, 0);
  EXPECT_EQ(m.c, warn);
  EXPECT_NE(m.s.find(" \u2026 "), std::string::npos);
  EXPECT_LE(f.app.width(m.s, 14, 0), 828);
  EXPECT_EQ(m.s.substr(0, 20), "Could not start it: ");
}

TEST(Draw, AScreenOutsideTheTableDrawsOnlyTheHeader) {
  frameLoop f;
  // Other tests use this number too, to have no targets but the header's and their own.
  f.app.scr = static_cast<screen>(42);
  f.app.Draw(f.surface);
  EXPECT_EQ(f.at(450, 300), bg);
  EXPECT_TRUE(f.app.nextHits.empty());
}

}  // namespace
