/*
 * Checks the two screens that can follow a build: the done screen with its play buttons, and the
 * fail screen with the reason and the tail of the log. Tests fill the app's fields directly, draw
 * into a Frame, and compare the recorded operations with fixed coordinates. Clicks, keys and wheel
 * turns then act on the drawn screen, and the test looks at the new screen, the focus ring or the
 * list of launchers played. Helpers pick out play buttons, the log panel and its rows by label,
 * colour, size or font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/paths.h"
#include "base/stamps.h"
#include "frame.h"
#include "screens/screens.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::expectBoxes;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

struct DoneScreen : ::testing::Test {
  Frame f;
  void SetUp() override {
    f.app->m = sampleManifest(0);
    f.app->st.Root = pathText(testing_support::freshDir("root"));
    f.app->scr = scrDone;
  }
};

TEST_F(DoneScreen, OnePrimaryPlayButtonPerLauncher) {
  const std::string dir = f.app->repoDir();
  // The label drops the folder, the extension and the "(trellic)" part. The second button starts
  // 72 below the first, which is its height of 58 plus a gap of 14.
  f.app->launchers = {joinPath(dir, "Grelt (trellic).cmd"), joinPath(dir, "Other.bat")};
  f.draw();

  const std::string hint = "In the game: F11 is fullscreen, F12 changes the scaling.";
  expectBoxes(f, {
                     {drawCmd::Text, "Ready to play", 36, 120},
                     {drawCmd::Text, "Built in " + dir, 36, 156},
                     {drawCmd::Button, "Play Grelt", 36, 196, 420, 58},
                     {drawCmd::Button, "Play Other", 36, 268, 420, 58},
                     {drawCmd::Button, "Add shortcuts to the desktop", 614, 196, 250, 42},
                     {drawCmd::Button, "Open the build folder", 614, 250, 250, 42},
                     {drawCmd::Button, "Rebuild", 614, 304, 250, 42},
                     {drawCmd::Text, hint, 36, 506},
                 });
  for (const char* play : {"Play Grelt", "Play Other"}) {
    const auto b = f.one(drawCmd::Button, play);
    EXPECT_TRUE(b.primary);
    EXPECT_TRUE(b.on);
  }
  EXPECT_TRUE(f.clickable(36, 268));
  for (const char* right : {"Add shortcuts to the desktop", "Open the build folder", "Rebuild"})
    EXPECT_FALSE(f.one(drawCmd::Button, right).primary);
}

TEST_F(DoneScreen, NoLaunchersLeaveOnlyTheRightColumn) {
  f.draw();
  for (const auto& b : f.below(drawCmd::Button)) EXPECT_EQ(b.x, 614) << b.s;
  EXPECT_EQ(f.below(drawCmd::Button).size(), 3u);
}

TEST_F(DoneScreen, RebuildOrUpdateBothReturnToTheStart) {
  // An empty stored value and one equal to the current commit both give "Rebuild"; a different one
  // offers the update. The screen is set again in each round because the click leaves it.
  for (const auto& [stored, label] : std::vector<std::pair<std::string, std::string>>{
           {"", "Rebuild"}, {commit, "Rebuild"}, {"0123abc", "Update to this version"}}) {
    f.app->scr = scrDone;
    f.app->st.Built = stored;
    f.draw();
    EXPECT_EQ(f.one(drawCmd::Button, label).y, 304);
    f.click(700, 320);
    EXPECT_EQ(f.app->scr, scrStart) << label;
  }
}

// `n` launchers of the game "Grelt" in the build folder, in byte order as findLaunchers keeps
// them: the main game's among targets whose names sort before and after it.
std::vector<std::string> manyLaunchers(const std::string& dir, size_t n) {
  std::vector<std::string> all{joinPath(dir, "Grelt (trellic).cmd")};
  // For n = 4 the targets are 11, z12 and 13, and sorting gives 11, 13, the main game, z12. The
  // main launcher is part of n, so even n = 0 returns one entry.
  for (size_t i = 1; i < n; ++i) {
    // "10" sorts before ".cmd" and "z" after it: the main game lands in the middle.
    const std::string target = i % 2 ? std::to_string(10 + i) : "z" + std::to_string(10 + i);
    all.push_back(joinPath(dir, "Grelt (trellic)." + target + ".cmd"));
  }
  std::sort(all.begin(), all.end());
  return all;
}

// Keeps the drawing order, so front() is the launcher that was placed first.
std::vector<drawCmd> playButtons(const Frame& f) {
  std::vector<drawCmd> out;
  for (const auto& b : f.below(drawCmd::Button)) {
    if (b.s.rfind("Play ", 0) == 0) out.push_back(b);
  }
  return out;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool overlap(const drawCmd& a, double x, double y, double w, double h) {
  return a.x < x + w && x < a.x + a.w && a.y < y + h && y < a.y + a.h;
}

TEST_F(DoneScreen, ManyLaunchersAllShowWithoutOverlapTheMainGameFirst) {
  const std::string dir = f.app->repoDir();
  for (size_t n = 1; n <= 8; ++n) {
    f.app->launchers = manyLaunchers(dir, n);
    if (n > 1) {
      // From two launchers on, target 11 sorts ahead of the main game. Finding "Play Grelt" first
      // on the screen therefore shows that the screen moved it there.
      ASSERT_NE(f.app->launchers.front(), joinPath(dir, "Grelt (trellic).cmd")) << n;
    }
    f.draw();
    const auto play = playButtons(f);
    ASSERT_EQ(play.size(), n);
    EXPECT_EQ(play.front().s, "Play Grelt") << n;
    for (size_t i = 0; i < n; ++i) {
      const drawCmd& b = play[i];
      EXPECT_TRUE(b.primary && b.on);
      EXPECT_EQ(b.h, 58);
      // Above the footer, left of the right-hand column, each one clickable in its middle.
      EXPECT_GE(b.y, 196) << n;
      EXPECT_LE(b.y + b.h, 500) << n << " " << b.s;
      EXPECT_LE(b.x + b.w, 600) << n << " " << b.s;
      EXPECT_TRUE(f.clickable(static_cast<int>(b.x + b.w / 2), static_cast<int>(b.y + b.h / 2)));
      // The label, measured in the button's own size and font, must leave at least 24 units of the
      // width free.
      EXPECT_LE(f.app->width(b.s, 18, 1), b.w - 24) << b.s;
      for (size_t j = i + 1; j < n; ++j)
        EXPECT_FALSE(overlap(b, play[j].x, play[j].y, play[j].w, play[j].h));
    }
    // The fourth button ends at 196 + 3 * 72 + 58 = 470. A fifth would end at 542, past the limit
    // of 500 checked above.
    if (n <= 4) {
      // As few as fit keep the one column of big buttons.
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(play[i].x, 36);
        EXPECT_EQ(play[i].w, 420);
        EXPECT_EQ(play[i].y, 196 + 72.0 * i);
      }
    } else {
      // More take two columns, row by row.
      EXPECT_EQ(play[0].y, play[1].y);
      EXPECT_LT(play[0].x, play[1].x);
    }
  }
}

TEST_F(DoneScreen, MoreThanEightScrollByRowsAndTheKeysBringTheFocusedOneIntoView) {
  const std::string dir = f.app->repoDir();
  // Thirteen launchers in rows of two make seven rows, the last with a single button. Four rows
  // fit, so the list can scroll by three at most.
  f.app->launchers = manyLaunchers(dir, 13);
  f.draw();
  // Collects the labels afresh from the current drawing at each call, so it can be used again
  // after every tick or key press.
  auto shown = [&] {
    std::vector<std::string> labels;
    for (const auto& b : playButtons(f)) labels.push_back(b.s);
    return labels;
  };
  // Four rows of two at a time, the rest a wheel's turn away.
  ASSERT_EQ(shown().size(), 8u);
  EXPECT_EQ(shown().front(), "Play Grelt");
  for (const auto& b : playButtons(f)) EXPECT_LE(b.y + b.h, 500);
  f.app->in.wheelY = -1;  // one notch down: one row
  f.tick();
  // The wheel value was set by hand, so it is put back by hand; the key presses that follow must
  // not be mixed with more scrolling.
  f.app->in.wheelY = 0;
  ASSERT_EQ(shown().size(), 8u);
  EXPECT_NE(shown().front(), "Play Grelt");
  // Scrolling moves by whole rows, so the first visible row still starts at 196.
  EXPECT_EQ(playButtons(f).front().y, 196);
  f.press(key::end);
  EXPECT_EQ(shown().size(), 7u);  // the last four rows: three of two, then one
  f.press(key::home);
  EXPECT_EQ(shown().front(), "Play Grelt");

  // Tab walks every launcher in order; the focused one is always drawn whole, ringed, and
  // Enter starts the one that is seen.
  std::vector<std::string> walked;
  for (size_t i = 0; i < 13; ++i) {
    f.press(key::tab);
    const auto rings = f.rings();
    ASSERT_EQ(rings.size(), 1u) << i;
    bool ringed = false;
    for (const auto& b : playButtons(f)) {
      // The ring stands 3 units outside the button on each side, hence the offsets of 3 and the
      // extra width of 6. It has to match a button that was really drawn, so focus on a hidden
      // launcher fails here.
      if (rings[0].x == b.x - 3 && rings[0].y == b.y - 3 && rings[0].w == b.w + 6) {
        ringed = true;
        walked.push_back(b.s);
      }
    }
    EXPECT_TRUE(ringed) << i;
  }
  EXPECT_EQ(walked.size(), 13u);
  EXPECT_EQ(walked.front(), "Play Grelt");
  // Thirteen steps with thirteen different labels mean that no launcher was skipped or visited
  // twice.
  EXPECT_EQ(std::set<std::string>(walked.begin(), walked.end()).size(), 13u);
  f.press(key::enter);
  ASSERT_EQ(f.services->played().size(), 1u);
  EXPECT_EQ(playLabel(f.services->played()[0]), walked.back());

  // Scrolled away by the wheel, the focused launcher is not started unseen: Enter brings it
  // back first.
  f.app->in.wheelY = 5;
  f.tick();
  f.app->in.wheelY = 0;
  EXPECT_TRUE(f.rings().empty());
  f.press(key::enter);
  // The count is unchanged after the first Enter, which only scrolled the launcher back; the
  // second Enter starts it.
  EXPECT_EQ(f.services->played().size(), 1u);
  ASSERT_EQ(f.rings().size(), 1u);
  f.press(key::enter);
  EXPECT_EQ(f.services->played().size(), 2u);
}

struct FailScreen : ::testing::Test {
  Frame f;
  void SetUp() override {
    f.app->m = sampleManifest(0);
    f.app->scr = scrFail;
  }
  // Finds the panel by its left edge, width and fill, and leaves out its top and height, which are
  // what the tests check. Without a match it records a failure and returns a default operation, so
  // the caller still runs on.
  drawCmd panelOp() const {
    for (const auto& op : f.ops) {
      if (op.k == drawCmd::Round && op.x == 36 && op.w == 828 && op.c == paneFill) return op;
    }
    ADD_FAILURE() << "no log panel";
    return {};
  }
  std::vector<drawCmd> rows() const {
    std::vector<drawCmd> out;
    for (const auto& t : f.textsBelowHeader()) {
      if (t.font == 2) out.push_back(t);
    }
    return out;
  }
};

TEST_F(FailScreen, PanelTopFollowsTheReasonAndTheTailLosesItsNewestRowsFirst) {
  for (int i = 0; i < 30; ++i) f.app->lines.push_back("line " + std::to_string(i));
  // Indexed by the number of reason lines; entry 0 is not used. Lines start at 160 and take 24
  // each, and the panel follows 8 below them but never above 220. Two lines give 216, so 220
  // holds; three give 240.
  const double tops[] = {220, 220, 220, 240, 264, 288, 312};
  // Twelve rows are the most that is shown. With six reason lines the rows start at 324, and the
  // twelfth would land at 505.5, beyond the limit of 490, so eleven remain.
  const size_t shown[] = {12, 12, 12, 12, 12, 12, 11};
  for (size_t n = 1; n <= 6; ++n) {
    std::string reason = "Reason 1";
    for (size_t j = 2; j <= n; ++j) reason += "\nReason " + std::to_string(j);
    f.app->reason = reason;
    f.draw();
    for (size_t j = 0; j < n; ++j) {
      const auto t = f.one(drawCmd::Text, "Reason " + std::to_string(j + 1));
      EXPECT_EQ(t.x, 36);
      EXPECT_EQ(t.y, 160 + 24.0 * j);
      EXPECT_EQ(t.c, ink);
      EXPECT_EQ(t.size, 16);
    }
    const auto p = panelOp();
    EXPECT_EQ(p.y, tops[n]) << n;
    EXPECT_EQ(p.h, 506 - tops[n]) << n;
    const auto r = rows();
    ASSERT_EQ(r.size(), shown[n]) << n;
    // The tail is the last twelve of thirty lines, from 18 to 29. It still begins at 18 when only
    // eleven fit, so the line dropped is 29.
    EXPECT_EQ(r.front().s, "line 18");
    for (size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].y, tops[n] + 12 + 16.5 * i);
      EXPECT_LT(r[i].y, 490);
    }
  }
}

TEST_F(FailScreen, TailSkipsBlankLinesAndTrailingBlanks) {
  f.app->reason = "";
  f.app->lines = {"a", "", "b   ", "  ", "c", "", "\t", ""};
  f.draw();
  EXPECT_EQ(panelOp().y, 220);
  const auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].s, "a");
  EXPECT_EQ(r[1].s, "b");
  EXPECT_EQ(r[2].s, "c");
  // Skipped lines leave no gap: the third row is two steps of 16.5 below the first.
  EXPECT_EQ(r[2].y, 220 + 12 + 33);
  EXPECT_EQ(f.one(drawCmd::Text, "The build stopped").c, bad);
}

TEST_F(FailScreen, OpenTheLogNeedsALog) {
  f.app->reason = "It broke.";
  f.draw();
  EXPECT_FALSE(f.one(drawCmd::Button, "Open the log").on);
  EXPECT_FALSE(f.clickable(220, 530));
  EXPECT_TRUE(f.one(drawCmd::Button, "Back").on);
  expectBoxes(f, {
                     {drawCmd::Button, "Back", 36, 518, 160, 40},
                     {drawCmd::Button, "Open the log", 208, 518, 160, 40},
                     {drawCmd::Button, "Try again", 664, 518, 200, 40},
                 });
  const auto again = f.one(drawCmd::Button, "Try again");
  EXPECT_TRUE(again.on);
  EXPECT_TRUE(again.primary);

  // The test never creates this file; a path that is set is enough to turn the button on.
  f.app->logPath = "/some/log.txt";
  f.draw();
  EXPECT_TRUE(f.one(drawCmd::Button, "Open the log").on);
  EXPECT_TRUE(f.clickable(220, 530));

  f.click(50, 530);
  EXPECT_EQ(f.app->scr, scrStart);
}

TEST_F(FailScreen, BackAndEscapeLeadToTheDoneScreenWhileAnEarlierBuildsLaunchersAreThere) {
  f.app->st.Root = pathText(testing_support::freshDir("root"));
  f.app->m.Play = "Grelt (trellic).*";
  const std::string launcher =
      joinPath(f.app->repoDir(), windows ? "Grelt (trellic).cmd" : "Grelt (trellic).sh");
  for (bool viaKey : {false, true}) {
    for (bool earlierBuild : {false, true}) {
      SCOPED_TRACE(std::to_string(viaKey) + " " + std::to_string(earlierBuild));
      // Starts each round without launchers. Otherwise the one written in the second round would
      // still be there in the third, which expects none.
      std::filesystem::remove_all(f.app->repoDir());
      if (earlierBuild) testing_support::writeFile(launcher, "");
      f.app->scr = scrFail;
      f.draw();
      if (viaKey) {
        f.press(key::escape);
      } else {
        f.click(50, 530);
      }
      // The test does not fill the app's launcher list, so reaching the done screen shows that the
      // build folder itself was searched.
      EXPECT_EQ(f.app->scr, earlierBuild ? scrDone : scrStart);
      if (earlierBuild) {
        EXPECT_EQ(f.one(drawCmd::Button, "Play Grelt").y, 196);
      }
    }
  }
}

TEST_F(FailScreen, LongReasonWrapsAndLongLinesAreShortened) {
  f.app->reason = std::string(40, 'w') + " " + std::string(60, 'v') + " tail of the reason";
  for (int i = 0; i < 8; ++i) f.app->reason += " more words to wrap";
  f.app->lines = {std::string(400, 'z')};
  f.draw();
  const auto wrapped = f.app->wrap(f.app->reason, 16, 0, 828);
  // Guards the spacing check below, which needs more than one line to mean anything.
  ASSERT_GE(wrapped.size(), 2u);
  for (size_t j = 0; j < wrapped.size(); ++j) {
    EXPECT_EQ(f.one(drawCmd::Text, wrapped[j]).y, 160 + 24.0 * j);
  }
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NE(r[0].s.find(" … "), std::string::npos);
  // The limit of 796 is the panel's width of 828 less 32.
  EXPECT_LE(f.app->width(r[0].s, 12, 2), 796);
}

}  // namespace
