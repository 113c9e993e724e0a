/*
 * Checks the start screen by drawing it into a Frame and reading back the drawn operations:
 * positions, sizes, fonts, colours and whether a button is on. A test first sets the app's state
 * (manifest, game folder, build root) and then calls draw, because the lookups and simulated
 * clicks work on what was drawn. The fixture prepares a game folder but leaves it unselected, so a
 * test picks the found or the not found layout itself.
 */
#include <gtest/gtest.h>

#include "base/paths.h"
#include "frame.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::expectBoxes;
using screens_test::Frame;
using screens_test::sampleManifest;
using testing_support::freshDir;
using testing_support::writeFile;

namespace {

struct StartScreen : ::testing::Test {
  Frame f;
  std::string gameDir;

  void SetUp() override {
    f.app->m = sampleManifest(2);
    f.app->st.Root = pathText(freshDir("root"));
    gameDir = pathText(freshDir("game"));
    // An empty file is enough: the game is recognised by the file's name, not by its content.
    writeFile(fsPath(gameDir) / "GRELT.EXE", "");
    f.app->scr = scrStart;
  }

  void found() {
    f.app->st.Game = gameDir;
    f.app->found = "Found in your Steam library";
  }
};

TEST_F(StartScreen, FoundGameShowsThePhraseTheFolderAndEnablesTheMainButton) {
  found();
  f.draw();

  const auto dots = f.below(drawCmd::Dot);
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_EQ(dots[0].x, 62);
  EXPECT_EQ(dots[0].y, 167);
  EXPECT_EQ(dots[0].c, good);

  expectBoxes(f, {
                     {drawCmd::Text, "Found in your Steam library", 76, 156},
                     {drawCmd::Text, gameDir, 56, 190},
                     {drawCmd::Button, "Choose folder…", 674, 162, 170, 40},
                     {drawCmd::Button, "Choose what to build", 634, 478, 230, 54},
                 });
  const auto head = f.one(drawCmd::Text, "Found in your Steam library");
  EXPECT_EQ(head.size, 17);
  EXPECT_EQ(head.font, 1);
  EXPECT_EQ(head.c, ink);

  const auto folder = f.one(drawCmd::Text, gameDir);
  EXPECT_EQ(folder.size, 13);
  EXPECT_EQ(folder.font, 2);
  EXPECT_EQ(folder.c, dim);

  EXPECT_TRUE(f.find(drawCmd::Button, "Where to get it…").empty());

  const auto main = f.one(drawCmd::Button, "Choose what to build");
  EXPECT_TRUE(main.primary);
  EXPECT_TRUE(main.on);

  // The point lies inside the main button, which covers x 634 to 864 and y 478 to 532.
  f.click(700, 500);
  EXPECT_EQ(f.app->scr, scrChoose);
}

TEST_F(StartScreen, NotFoundWithAnHttpsLinkOffersBothButtonsAndDisablesBuilding) {
  // "|" separates alternatives within one entry, while every entry needs a match. GRELT.EXE
  // satisfies the first entry and nothing satisfies the second, so the game counts as not found.
  // The hint below spells the same rule with "or" and "and".
  f.app->m.Game.Files = {"GRELT.EXE|GRELT.COM", "*.DAT"};
  f.app->m.Game.Get = "https://shop.example/grelt";
  f.app->st.Game = gameDir;  // lacks the .DAT file
  f.draw();

  EXPECT_EQ(f.below(drawCmd::Dot).at(0).c, warn);
  const std::string hintText =
      "Choose the folder it is installed in: the one with GRELT.EXE or GRELT.COM and *.DAT.";
  // With two buttons the first moves up from y 162 to 136 and ends at 176, which leaves a gap of 8
  // before the second at 184.
  expectBoxes(f, {
                     {drawCmd::Text, "Grelt was not found yet", 76, 156},
                     {drawCmd::Text, hintText, 56, 190},
                     {drawCmd::Button, "Choose folder…", 674, 136, 170, 40},
                     {drawCmd::Button, "Where to get it…", 674, 184, 170, 40},
                     {drawCmd::Button, "Choose what to build", 634, 478, 230, 54},
                 });
  EXPECT_EQ(f.one(drawCmd::Text, "Grelt was not found yet").font, 1);
  const auto hint = f.one(drawCmd::Text, hintText);
  EXPECT_EQ(hint.size, 14);
  EXPECT_EQ(hint.font, 0);
  EXPECT_EQ(hint.c, dim);

  EXPECT_TRUE(f.one(drawCmd::Button, "Where to get it…").on);
  EXPECT_TRUE(f.clickable(700, 200));

  const auto main = f.one(drawCmd::Button, "Choose what to build");
  EXPECT_FALSE(main.on);
  EXPECT_FALSE(f.clickable(700, 500));
  // The click goes through the same path as on an enabled button; the unchanged screen shows that
  // it had no effect.
  f.click(700, 500);
  EXPECT_EQ(f.app->scr, scrStart);
}

TEST_F(StartScreen, OnlyAnHttpsLinkAndOnlyANotFoundGameGetTheSecondButton) {
  struct tc {
    const char* get;
    bool isFound;
  };
  // Each case breaks one condition: no link, a link that is not https, and an https link for a
  // game that is already found.
  for (const tc& c :
       {tc{"", false}, tc{"http://shop.example", false}, tc{"https://shop.example", true}}) {
    f.app->m.Game.Get = c.get;
    f.app->st.Game = c.isFound ? gameDir : "";
    f.draw();
    EXPECT_TRUE(f.find(drawCmd::Button, "Where to get it…").empty()) << c.get;
    // 162 is the place of a lone button; 136 would mean that room was still kept for a second one.
    EXPECT_EQ(f.one(drawCmd::Button, "Choose folder…").y, 162) << c.get;
  }
}

TEST_F(StartScreen, WithoutChoicesTheMainButtonBuildsAtOnce) {
  f.app->m.Choices.clear();
  found();
  f.draw();
  const auto main = f.one(drawCmd::Button, "Build my trellic");
  EXPECT_TRUE(main.primary);
  EXPECT_TRUE(main.on);
  // This is the button's top left corner, so the corner itself counts as inside.
  EXPECT_TRUE(f.clickable(634, 478));
  EXPECT_TRUE(f.find(drawCmd::Button, "Choose what to build").empty());

  f.app->st.Game.clear();
  f.draw();
  EXPECT_FALSE(f.one(drawCmd::Button, "Build my trellic").on);
}

TEST_F(StartScreen, BuildFolderNoteAndFooter) {
  found();
  f.app->m.Note = {{"default",
                    "word word word word word word word word word word word word word "
                    "word word word word word word word word word word word word word "
                    "word word word word word word word word word word word word word "
                    "word word word word word word word word word word word word."}};
  f.draw();

  const std::string stays = "The build stays here; your game folder is not changed.";
  const std::string nothing = "Nothing from the game is downloaded or shared.";
  expectBoxes(f, {
                     {drawCmd::Text, f.app->repoDir(), 56, 296},
                     {drawCmd::Text, stays, 56, 320},
                     {drawCmd::Button, "Change…", 674, 288, 170, 40},
                     {drawCmd::Text, nothing, 36, 506},
                 });
  const auto folder = f.one(drawCmd::Text, f.app->repoDir());
  EXPECT_EQ(folder.font, 2);
  EXPECT_EQ(folder.c, ink);
  EXPECT_EQ(f.one(drawCmd::Text, nothing).size, 13);

  std::vector<drawCmd> note;
  for (const auto& t : f.textsBelowHeader()) {
    // Lines break between words, so each row of the note starts with "word" and the prefix is
    // enough to pick the rows out.
    if (t.s.rfind("word", 0) == 0) note.push_back(t);
  }
  ASSERT_EQ(note.size(), f.app->wrap(f.app->m.Note["default"], 15, 0, 828).size());
  // With a single row the spacing check below would prove nothing.
  ASSERT_GE(note.size(), 2u);
  for (size_t i = 0; i < note.size(); ++i) {
    EXPECT_EQ(note[i].x, 36);
    // Rows are 22 apart: 376, 398, 420 and so on.
    EXPECT_EQ(note[i].y, 376 + 22.0 * i);
    EXPECT_EQ(note[i].size, 15);
    EXPECT_EQ(note[i].c, dim);
    EXPECT_LE(f.app->width(note[i].s, 15, 0), 828);
  }
}

TEST_F(StartScreen, LongPathsAreShortenedInTheMiddle) {
  std::string deep = gameDir;
  // Twelve rounds of 26 characters add 312, far more than the 600 units of width can show.
  for (int i = 0; i < 12; ++i) deep += "/a-rather-long-folder-name";
  // Without this file the deep folder would not count as the game, and the hint would be drawn in
  // place of the path.
  writeFile(fsPath(deep) / "GRELT.EXE", "");
  f.app->st.Game = deep;
  f.app->st.Root = deep;
  f.app->found = "Found";
  f.draw();

  int shortened = 0;
  for (const auto& t : f.textsBelowHeader()) {
    // Font 2 is the one used for paths here, so this leaves the game folder and the build folder.
    // The count after the loop makes sure that both were seen.
    if (t.font != 2) continue;
    EXPECT_NE(t.s.find(" … "), std::string::npos) << t.s;
    EXPECT_LE(f.app->width(t.s, 13, 2), 600);
    // Both paths begin with the same folder, and a cut in the middle must leave that beginning
    // readable.
    EXPECT_EQ(t.s.substr(0, 4), deep.substr(0, 4));
    ++shortened;
  }
  EXPECT_EQ(shortened, 2);
}

}  // namespace
