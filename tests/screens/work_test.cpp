/*
 * Draws the screen shown during a build and checks the recorded draw commands rather than pixels.
 * A test starts from the fixture's state, changes fields of `f.app`, draws, and reads `f.ops`
 * through helpers such as `one`, `find`, `bar` and `shownRows`. Clicks and key presses are checked
 * without a further draw, while the wheel is set by hand, taken by `Update` and needs a draw
 * afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "frame.h"
#include "screens/screens.h"

using namespace trellic;
using screens_test::expectBoxes;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

struct WorkScreen : ::testing::Test {
  Frame f;

  void SetUp() override {
    f.app->m = sampleManifest(0);
    f.app->accent = rgb(0xAA0000);
    f.app->scr = scrWork;
    f.app->stepText = "Getting the trellic's source";
    f.app->start = std::chrono::system_clock::now();
  }

  // The three rounded shapes of the bar, in drawing order: track, fill, sweep.
  std::vector<drawCmd> bar() const {
    std::vector<drawCmd> out;
    for (const auto& op : f.ops) {
      // The top edge tells the bar from the details pane, which is a rounded shape too but sits at
      // y 256.
      if (op.k == drawCmd::Round && op.y == 196) out.push_back(op);
    }
    return out;
  }
};

TEST_F(WorkScreen, BeforeTheFirstProgressLine) {
  f.draw();
  expectBoxes(f, {
                     {drawCmd::Text, "Building your trellic", 36, 120},
                     {drawCmd::Text, "Getting the trellic's source", 36, 162},
                     {drawCmd::Button, "Show details", 36, 518, 160, 40},
                     {drawCmd::Button, "Cancel", 704, 518, 160, 40},
                 });
  const auto step = f.one(drawCmd::Text, "Getting the trellic's source");
  EXPECT_EQ(step.size, 16);
  EXPECT_EQ(step.c, ink);

  // Track, fill and sweep: before any step the fill is the 2 % that shows the bar is alive.
  const auto b = bar();
  ASSERT_EQ(b.size(), 3u);
  const struct {
    double x, w;
    color c;
  } want[] = {
      {36, 828, panel}, {36, 16.56, rgb(0xAA0000)}, {36, 16.56, lighten(rgb(0xAA0000), 50)}};
  // 2 % of the 828 wide track is 16.56. The sweep, otherwise 60 wide, is cut to the width of the
  // fill.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i].x, want[i].x) << i;
    EXPECT_EQ(b[i].h, 14) << i;
    EXPECT_NEAR(b[i].w, want[i].w, 1e-9) << i;
    EXPECT_EQ(b[i].r, 7) << i;
    EXPECT_EQ(b[i].c, want[i].c) << i;
  }
  EXPECT_TRUE(f.find(drawCmd::Text, "").empty());  // no pane, so no empty row
}

TEST_F(WorkScreen, StepLineFillAndSweep) {
  f.app->step = 4;
  f.app->steps = 11;
  f.app->stepText = "Analysing the data";
  f.app->frame = 45;
  f.draw();
  f.one(drawCmd::Text, "Step 4 of 11:  Analysing the data");
  // Only finished steps count: during step 4 three of 11 are done, which fills about 225.8 of 828.
  const double fill = 828.0 * 3 / 11;
  auto b = bar();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[1].w, fill, 1e-9);
  // Frame 45 puts the sweep halfway along its free way, (225.8 - 60) / 2 = 82.9 from the left
  // edge; frame 0 puts it at the edge.
  EXPECT_NEAR(b[2].x, 36 + (fill - 60) / 2, 1e-9);
  EXPECT_EQ(b[2].w, 60);

  // A step number past the total would fill 14 / 11 of the track; the fill stops at 828.
  f.app->step = 15;
  f.app->frame = 0;
  f.draw();
  b = bar();
  EXPECT_EQ(b[1].w, 828);
  EXPECT_EQ(b[2].x, 36);
}

TEST_F(WorkScreen, ElapsedTime) {
  for (const auto& [secs, text] : std::vector<std::pair<int, std::string>>{
           {0, "0s"}, {45, "45s"}, {754, "12m34s"}, {3605, "1h0m5s"}}) {
    // The text shows whole seconds, so the start is set anew right before each draw; it matches
    // only while less than a second passes between them.
    f.app->start = std::chrono::system_clock::now() - std::chrono::seconds(secs);
    f.draw();
    const auto t =
        f.one(drawCmd::Text, text + " so far. The first build is long; you can leave it running.");
    EXPECT_EQ(t.x, 36);
    EXPECT_EQ(t.y, 222);
    EXPECT_EQ(t.c, dim);
  }
}

TEST_F(WorkScreen, DetailsShowTheLastFourteenLines) {
  for (int i = 0; i < 100; ++i) f.app->lines.push_back("out " + std::to_string(i));
  // The list starts with one entry of its own; without it the last fourteen are exactly 86 to 99.
  f.app->lines.erase(f.app->lines.begin());  // the 100 entries alone
  f.draw();
  EXPECT_TRUE(f.find(drawCmd::Text, "out 99").empty());

  f.click(50, 530);  // Show details
  EXPECT_TRUE(f.app->details);
  f.one(drawCmd::Button, "Hide details");
  bool pane = false;
  for (const auto& op : f.ops) {
    pane |= op.k == drawCmd::Round && op.x == 36 && op.y == 256 && op.w == 828 && op.h == 250 &&
            op.c == paneFill;
  }
  EXPECT_TRUE(pane);
  for (int i = 0; i < 100; ++i) {
    // This relies on `find` comparing whole texts: "out 9" must be absent although "out 90" is
    // drawn.
    const auto rows = f.find(drawCmd::Text, "out " + std::to_string(i));
    if (i < 86) {
      EXPECT_TRUE(rows.empty()) << i;
      continue;
    }
    ASSERT_EQ(rows.size(), 1u) << i;
    EXPECT_EQ(rows[0].x, 52);
    EXPECT_DOUBLE_EQ(rows[0].y, 268 + 16.5 * (i - 86));
    EXPECT_EQ(rows[0].font, 2);
    EXPECT_EQ(rows[0].size, 12);
  }

  f.click(50, 530);
  EXPECT_FALSE(f.app->details);
  f.one(drawCmd::Button, "Show details");
}

TEST_F(WorkScreen, FewLinesStartAtTheTopRowAndLongOnesAreShortened) {
  f.app->details = true;
  // Three entries leave the lower rows unused. The empty one still takes a row, the third, at 268
  // + 2 * 16.5.
  f.app->lines = {"first", std::string(300, 'x'), ""};
  f.draw();
  EXPECT_EQ(f.one(drawCmd::Text, "first").y, 268);
  bool longRow = false;
  for (const auto& t : f.textsBelowHeader()) {
    if (t.s.find("xx") == std::string::npos) continue;
    longRow = true;
    EXPECT_EQ(t.y, 268 + 16.5);
    EXPECT_NE(t.s.find(" … "), std::string::npos);
    // 796 is the pane's 828 less 16 on both sides, which fits the rows' left edge at 52.
    EXPECT_LE(f.app->width(t.s, 12, 2), 796);
  }
  EXPECT_TRUE(longRow);
  EXPECT_EQ(f.one(drawCmd::Text, "").y, 268 + 33);
}

TEST_F(WorkScreen, CancelIsAlwaysOffered) {
  f.draw();
  expectBoxes(f, {{drawCmd::Button, "Cancel", 704, 518, 160, 40}});
  EXPECT_TRUE(f.one(drawCmd::Button, "Cancel").on);
  EXPECT_TRUE(f.clickable(704, 518));
}

}  // namespace

namespace {

TEST_F(WorkScreen, ADownloadShowsItsFiguresOnTheStepLineAndTheBarKeepsItsRule) {
  f.app->fetching = {.repo = "plenwick/grelt-trellic",
                     .n = 1,
                     .of = 2,
                     .got = 12'400'000,
                     .total = 31'000'000,
                     .rate = 3'100'000};
  f.draw();
  const auto line = f.one(drawCmd::Text,
                          "Getting the trellic's source: plenwick/grelt-trellic (1 of 2), 12.4 of "
                          "31.0 MB, 3.1 MB/s");
  EXPECT_EQ(line.x, 36);
  EXPECT_EQ(line.y, 162);
  EXPECT_EQ(line.c, ink);
  const auto b = bar();
  ASSERT_EQ(b.size(), 3u);
  // 12.4 of 31 MB is 40 %, yet the fill stays at 2 % of 828: the bar counts steps, not bytes.
  EXPECT_NEAR(b[1].w, 16.56, 1e-9);

  // A server gone silent: the silence in place of the rate.
  f.app->fetching.quiet = std::chrono::seconds(40);
  f.draw();
  f.one(drawCmd::Text,
        "Getting the trellic's source: plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 MB, no data "
        "for 40s");
}

TEST_F(WorkScreen, ASilentSetupIsSaidToBeStillRunningUntilItPrints) {
  f.app->start = std::chrono::system_clock::now() - std::chrono::seconds(754);
  f.app->lastOutput = std::chrono::steady_clock::now() - std::chrono::seconds(65);
  f.draw();
  const auto t =
      f.one(drawCmd::Text, "12m34s so far. No output for 1m5s; the step is still running.");
  EXPECT_EQ(t.x, 36);
  EXPECT_EQ(t.y, 222);
  EXPECT_EQ(t.c, dim);

  f.app->out("a line\n", nullptr);  // the setup prints
  f.draw();
  f.one(drawCmd::Text, "12m34s so far. The first build is long; you can leave it running.");
}

// The numbers of the output lines shown in the pane, top row first.
std::vector<int> shownRows(const Frame& f) {
  // The empty line in progress is skipped, so a full pane may give 13 numbers. `stoi` stops at the
  // first non-digit, so a long row "out 5 xxx" gives 5.
  std::vector<int> rows;
  for (const auto& op : f.ops) {
    if (op.k == drawCmd::Text && op.font == 2 && op.s.starts_with("out "))
      rows.push_back(std::stoi(op.s.substr(4)));
  }
  return rows;
}

std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i <= to; ++i) r.push_back(i);
  return r;
}

TEST_F(WorkScreen, WheelAndPageKeysScrollTheDetailsBackThroughTheKeptLines) {
  f.app->lines.clear();
  for (int i = 0; i < 100; ++i) f.app->lines.push_back("out " + std::to_string(i));
  f.app->lines.push_back("");  // the line in progress
  f.app->details = true;
  f.draw();
  EXPECT_EQ(shownRows(f), range(87, 99));

  f.app->in.wheelY = 1;  // one notch up: three lines back
  f.app->Update();
  // Cleared so that a later `Update` does not count the same notch again.
  f.app->in.wheelY = 0;
  f.draw();
  EXPECT_EQ(shownRows(f), range(84, 97));

  f.press(key::pageUp);
  EXPECT_EQ(shownRows(f), range(71, 84));

  // New output does not move what is being read...
  f.app->out("out 100\n", nullptr);
  f.draw();
  EXPECT_EQ(shownRows(f), range(71, 84));

  // ...down to the newest, where the pane follows the output again.
  f.press(key::pageDown);
  // With 102 entries the lowest top row is 88. The first press goes from 71 to 84; the second
  // would reach 97 and so lands at the bottom.
  f.press(key::pageDown);
  // An empty `detailTop` means the pane follows the output; a set one holds the view.
  EXPECT_FALSE(f.app->detailTop);
  f.app->out("out 101\n", nullptr);
  f.draw();
  EXPECT_EQ(shownRows(f), range(89, 101));  // and the empty line in progress

  // 20 pages of 13 rows exceed the 89 rows above the view, so the top stops at 0.
  for (int i = 0; i < 20; ++i) f.press(key::pageUp);
  EXPECT_EQ(shownRows(f), range(0, 13));

  // With the pane hidden the keys and the wheel leave it alone.
  f.app->details = false;
  f.app->detailTop.reset();
  f.press(key::pageUp);
  EXPECT_FALSE(f.app->detailTop);
}

TEST_F(WorkScreen, ScrolledBackThePaneSaysSoAndEndOrTheWheelToTheBottomFollowsAgain) {
  f.app->lines.clear();
  for (int i = 0; i < 100; ++i)
    f.app->lines.push_back("out " + std::to_string(i) + " " + std::string(200, 'x'));
  f.app->details = true;
  f.draw();
  EXPECT_TRUE(f.find(drawCmd::Text, scrolledBackText).empty());

  // Two notches are six rows: the top goes from 86 to 80.
  f.app->in.wheelY = 2;
  f.app->Update();
  f.app->in.wheelY = 0;
  f.draw();
  const drawCmd note = f.one(drawCmd::Text, scrolledBackText);
  EXPECT_EQ(note.c, ink);
  // Inside the pane, in its last row, beside that row's line and over none of it.
  const double noteX1 = note.x + f.app->width(note.s, 12, 0);
  // 482.5 is the top of the fourteenth row; 506 and 864 are the pane's bottom and right edges.
  EXPECT_GE(note.y, 482.5);
  EXPECT_LE(note.y + 15, 506);
  EXPECT_LE(noteX1, 864);
  const auto rows = shownRows(f);
  ASSERT_EQ(rows.size(), 14u);
  for (const auto& op : f.ops) {
    if (op.k == drawCmd::Text && op.font == 2 && op.y == 482.5) {
      EXPECT_LE(op.x + f.app->width(op.s, 12, 2), note.x - 12) << op.s;
    }
  }

  // The wheel down to the bottom follows again, and the note goes.
  f.app->in.wheelY = -2;
  f.app->Update();
  f.app->in.wheelY = 0;
  f.draw();
  EXPECT_TRUE(f.find(drawCmd::Text, scrolledBackText).empty());

  // Home goes to the oldest line kept, End back to the newest.
  f.press(key::home);
  EXPECT_EQ(shownRows(f), range(0, 13));
  f.one(drawCmd::Text, scrolledBackText);
  f.press(key::end);
  EXPECT_FALSE(f.app->detailTop);
  EXPECT_EQ(shownRows(f).back(), 99);
  EXPECT_TRUE(f.find(drawCmd::Text, scrolledBackText).empty());
}

}  // namespace
