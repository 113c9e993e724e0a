/*
 * Drives the choice screen through a whole App: a test stages a manifest and the picked IDs,
 * draws, and then checks the draw commands, the click targets and what clicks do to `st.Picked`.
 * Clicks act on the targets of the last draw, so staged state has to be drawn first. The
 * coordinates follow from a grid that starts at (36, 180), with cards of 266 by 56, three to a
 * row, 277 apart across and 64 down. `st.Picked` is an ordered list that may be absent and may
 * hold IDs the manifest lacks.
 */
#include <gtest/gtest.h>

#include "frame.h"
#include "screens/screens.h"

using namespace trellic;
using screens_test::expectBoxes;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

using ids = std::vector<std::string>;

struct ChooseScreen : ::testing::Test {
  Frame f;

  // Can be called again within a test, as manifest, picks and screen are all replaced. Without
  // `picked` the list is absent, which is not the same as empty.
  void show(size_t choices, std::optional<ids> picked = std::nullopt) {
    f.app->m = sampleManifest(choices);
    f.app->st.Picked = std::move(picked);
    f.app->scr = scrChoose;
    f.draw();
  }

  // The fill of the tick box of the card at (x, y): the rounded 22 by 22 square at x+14, y+17.
  color box(double x, double y) const {
    // For the card at (36, 180) the box is looked for at (50, 197). The comparison is exact, and
    // the width keeps other rounded shapes from matching. A miss fails the test but lets it go on
    // with a default colour.
    for (const auto& op : f.ops) {
      if (op.k == drawCmd::Round && op.x == x + 14 && op.y == y + 17 && op.w == 22) return op.c;
    }
    ADD_FAILURE() << "no box at " << x << "," << y;
    return {};
  }

  // A tick is drawn as two lines, so halving gives the number of ticks. This holds only while the
  // screen draws no other lines below the header.
  size_t ticks() const { return f.below(drawCmd::Line).size() / 2; }
};

TEST_F(ChooseScreen, TwoChoicesNoneTickedThenOneClicked) {
  show(2);
  expectBoxes(f, {
                     {drawCmd::Text, "What to build", 36, 116},
                     {drawCmd::Text,
                      "Tick what you want. Each downloads its own toolchain the first time, so "
                      "fewer is faster.",
                      36, 150},
                     {drawCmd::Button, "Back", 36, 518, 160, 40},
                     {drawCmd::Button, "Select all", 208, 518, 160, 40},
                     {drawCmd::Button, "Build", 664, 510, 200, 54},
                 });
  EXPECT_TRUE(f.one(drawCmd::Button, "Select all").on);
  auto build = f.one(drawCmd::Button, "Build");
  // With nothing ticked the button carries no number and is off, but it keeps its primary look.
  EXPECT_FALSE(build.on);
  EXPECT_TRUE(build.primary);
  EXPECT_EQ(box(36, 180), edge);
  EXPECT_EQ(ticks(), 0u);

  f.click(36 + 200, 180 + 40);  // on the card's text, away from the box
  EXPECT_EQ(f.app->st.Picked, (ids{"c0"}));
  EXPECT_EQ(box(36, 180), f.app->accent);
  EXPECT_EQ(box(313, 180), edge);
  const auto lines = f.below(drawCmd::Line);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.c, (color{255, 255, 255, 255}));
    EXPECT_EQ(l.r, 2.5);
  }
  // The first stroke starts 5 right of and 11 below the box's corner at (50, 197), so at (55,
  // 208).
  EXPECT_EQ(lines[0].x, 36 + 14 + 5);
  EXPECT_EQ(lines[0].y, 180 + 17 + 11);
  build = f.one(drawCmd::Button, "Build 1");
  EXPECT_TRUE(build.on);
  // find() compares the whole text, so "Build 1" does not match "Build".
  EXPECT_TRUE(f.find(drawCmd::Button, "Build").empty());
  EXPECT_TRUE(f.one(drawCmd::Button, "Select all").on);
}

TEST_F(ChooseScreen, CardsOfFiveAndSevenChoicesFillThreeColumns) {
  show(7);
  const double xs[] = {36, 313, 590, 36, 313, 590, 36};
  const double ys[] = {180, 180, 180, 244, 244, 244, 308};
  // Card i sits in column i % 3 and row i / 3: card 4 is at 36 + 277 = 313 and 180 + 64 = 244.
  for (size_t i = 0; i < 7; ++i) {
    const auto label = f.one(drawCmd::Text, "Target " + std::to_string(i));
    EXPECT_EQ(label.x, xs[i] + 48);
    EXPECT_EQ(label.y, ys[i] + 10);
    EXPECT_EQ(label.font, 1);
    EXPECT_EQ(label.size, 16);
    const auto note = f.one(drawCmd::Text, "Note " + std::to_string(i));
    EXPECT_EQ(note.y, ys[i] + 32);
    EXPECT_EQ(note.c, dim);
    EXPECT_EQ(box(xs[i], ys[i]), edge);
    EXPECT_TRUE(f.clickable(static_cast<int>(xs[i]), static_cast<int>(ys[i])));
    // The card's far edges are outside it.
    EXPECT_FALSE(f.clickable(static_cast<int>(xs[i]) + 266, static_cast<int>(ys[i])));
    EXPECT_FALSE(f.clickable(static_cast<int>(xs[i]), static_cast<int>(ys[i]) + 56));
  }
  EXPECT_FALSE(f.clickable(313, 308));  // nothing beside the seventh

  show(5);
  expectBoxes(f, {{drawCmd::Text, "Target 4", 313 + 48, 244 + 10}});
  f.click(320, 250);
  EXPECT_EQ(f.app->st.Picked, (ids{"c4"}));
}

TEST_F(ChooseScreen, SelectAllThenNoneUseTheDrawnLabel) {
  // Two IDs are picked but only c2 has a card, so the button still selects all. Doing so replaces
  // the list with the manifest's IDs in their order, which drops the stray one.
  show(5, ids{"stray", "c2"});
  f.click(220, 530);
  EXPECT_EQ(f.app->st.Picked, (ids{"c0", "c1", "c2", "c3", "c4"}));
  EXPECT_TRUE(f.one(drawCmd::Button, "Select none").on);
  EXPECT_TRUE(f.one(drawCmd::Button, "Build 5").on);
  EXPECT_EQ(ticks(), 5u);

  // The same point now hits the redrawn button, whose label has become "Select none".
  f.click(220, 530);
  // Selecting none removes the list altogether instead of leaving it empty.
  EXPECT_FALSE(f.app->st.Picked.has_value());
  EXPECT_FALSE(f.one(drawCmd::Button, "Build").on);
  // The point lies inside the Build button, which takes no clicks while it is off.
  EXPECT_FALSE(f.clickable(700, 530));
  f.one(drawCmd::Button, "Select all");
}

TEST_F(ChooseScreen, StrayIdsCountForNothing) {
  // Ticked cards are counted, not list entries: of these four entries one is stray and one a
  // duplicate, which leaves 2. one() is itself the check, as it fails unless the button is drawn
  // exactly once.
  show(2, ids{"pc", "c1", "c0", "c1"});
  f.one(drawCmd::Button, "Select none");
  f.one(drawCmd::Button, "Build 2");
  // IDs match by exact case, so "C0" does not tick c0.
  show(2, ids{"pc", "C0"});
  f.one(drawCmd::Button, "Select all");
  EXPECT_FALSE(f.one(drawCmd::Button, "Build").on);
}

TEST_F(ChooseScreen, ToggleRemovesTheFirstMatchAndAppendsNewOnesLast) {
  show(3, ids{"c0", "stray", "c1", "c2"});
  f.click(320, 200);  // c1
  EXPECT_EQ(f.app->st.Picked, (ids{"c0", "stray", "c2"}));
  f.click(320, 200);
  EXPECT_EQ(f.app->st.Picked, (ids{"c0", "stray", "c2", "c1"}));
  f.click(40, 200);  // c0
  EXPECT_EQ(f.app->st.Picked, (ids{"stray", "c2", "c1"}));

  App& a = *f.app;
  // With a duplicate only the first "x" goes, and the later one keeps its place after "y".
  // Toggling on an absent list, as below, creates it.
  a.st.Picked = ids{"x", "y", "x"};
  a.toggle("x");
  EXPECT_EQ(a.st.Picked, (ids{"y", "x"}));
  a.st.Picked.reset();
  a.toggle("y");
  EXPECT_EQ(a.st.Picked, (ids{"y"}));
}

TEST_F(ChooseScreen, ChoiceWithoutANoteSitsLowerAlone) {
  f.app->m = sampleManifest(2);
  f.app->m.Choices[1].Note.clear();
  f.app->scr = scrChoose;
  f.draw();
  EXPECT_EQ(f.one(drawCmd::Text, "Target 1").y, 180 + 18);
  EXPECT_EQ(f.one(drawCmd::Text, "Target 0").y, 180 + 10);
  // Notes are the texts of size 12, so a single one shows that the cleared note draws nothing, not
  // even an empty text.
  size_t small = 0;
  for (const auto& t : f.textsBelowHeader()) small += t.size == 12;
  EXPECT_EQ(small, 1u);
}

TEST_F(ChooseScreen, HoveredCardLightensAndAsksForTheHand) {
  show(2);
  f.pointAt(400, 200);
  EXPECT_TRUE(f.app->hover);
  // Without this flag the loop would pass even if the hovered card were never drawn.
  bool lit = false;
  for (const auto& op : f.ops) {
    if (op.k == drawCmd::Round && op.x == 313 && op.y == 180 && op.w == 266) {
      EXPECT_EQ(op.c, lighten(panel, 12));
      lit = true;
    } else if (op.k == drawCmd::Round && op.x == 36 && op.y == 180 && op.w == 266) {
      EXPECT_EQ(op.c, panel);
    }
  }
  EXPECT_TRUE(lit);
  // pointAt() only draws, which settles `hover`; it takes an Update after that to set the hand
  // cursor.
  f.app->Update();
  EXPECT_TRUE(f.app->handCursor);

  // The first card ends at 36 + 266 = 302 and the second starts at 313.
  f.pointAt(305, 200);  // in the gap between two cards
  EXPECT_FALSE(f.app->hover);
}

TEST_F(ChooseScreen, BackReturnsToTheStartScreen) {
  show(2);
  const auto back = f.one(drawCmd::Button, "Back");
  EXPECT_EQ(back.x, 36);
  EXPECT_EQ(back.y, 518);
  f.click(50, 530);
  EXPECT_EQ(f.app->scr, scrStart);
}

TEST_F(ChooseScreen, LongLabelsAndNotesAreShortenedToTheCard) {
  f.app->m = sampleManifest(1);
  f.app->m.Choices[0].Label = std::string(80, 'L');
  f.app->m.Choices[0].Note = std::string(120, 'n');
  f.app->scr = scrChoose;
  f.draw();
  for (const auto& t : f.textsBelowHeader()) {
    if (t.s.find("LL") != std::string::npos) {
      EXPECT_NE(t.s.find(" … "), std::string::npos);
      // Text starts 48 into the card, so a width of 206 ends at 254 and leaves 12 before the
      // card's right edge.
      EXPECT_LE(f.app->width(t.s, 16, 1), 206);
    }
    if (t.s.find("nn") != std::string::npos) {
      EXPECT_NE(t.s.find(" … "), std::string::npos);
      EXPECT_LE(f.app->width(t.s, 12, 0), 206);
    }
  }
}

}  // namespace
