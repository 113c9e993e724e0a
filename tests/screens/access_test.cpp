// The tree a screen reader is given, made from the frame that is drawn: each screen's targets
// with their roles, names and states, its texts in drawing order, the work screen's bar and the
// message line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "a11y/link.h"
#include "a11y/tree.h"
#include "base/paths.h"
#include "frame.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

const char* kindText(part p) {
  // There is no default case, so a compiler that checks switches over enums can point out a new
  // `part` without a text. The "?" is left for values outside the enum.
  switch (p) {
    case part::window:
      return "window";
    case part::screen:
      return "screen";
    case part::text:
      return "text";
    case part::button:
      return "button";
    case part::checkBox:
      return "check box";
    case part::tab:
      return "tab";
    case part::listItem:
      return "list item";
    case part::progressBar:
      return "progress bar";
    case part::status:
      return "status";
  }
  return "?";
}

// "button 'Back'", with " off", " focused", " checked" and " hidden" after it as they hold.
std::string said(const node& n) {
  std::string s = std::string(kindText(n.kind)) + " '" + n.name + "'";
  if (!n.enabled) s += " off";
  if (n.focused) s += " focused";
  if (n.checked) s += " checked";
  // An empty rectangle marks a target that exists but is scrolled out of view; it stays in the
  // tree so that a reader can still reach it.
  if (n.r.empty()) s += " hidden";
  return s;
}

std::vector<std::string> saidAll(const std::vector<node>& list) {
  std::vector<std::string> out;
  for (const node& n : list) out.push_back(said(n));
  return out;
}

// Holds an app with a two-target sample manifest and a fresh build folder. A test sets the app's
// fields, draws through `tree`, and compares the nodes as short texts from `said`, so a wrong
// role, name or state shows up in one readable line.
struct Access : ::testing::Test {
  Frame f;
  void SetUp() override {
    f.app->m = sampleManifest(2);
    f.app->st.Root = pathText(testing_support::freshDir("root"));
    f.app->title = "Grelt — trellic installer v1";
  }
  node tree() {
    // The tree is made from the drawn frame, so changes to the app's fields show only after a
    // draw.
    f.draw();
    return treeOf(*f.app);
  }
  // The screen's panel: the window's last child.
  node screenOf(const node& root) {
    // These are EXPECT checks because ASSERT needs a function that returns void. The empty node
    // returned below keeps `back()` off an empty list. The result is a copy, so it outlives the
    // temporary root in `screenOf(tree())`.
    EXPECT_EQ(root.kind, part::window);
    EXPECT_FALSE(root.children.empty());
    return root.children.empty() ? node{} : root.children.back();
  }
};

TEST_F(Access, TheWindowHoldsTheHeaderThenTheScreen) {
  f.app->scr = scrFail;
  const node root = tree();
  EXPECT_EQ(root.name, "Grelt — trellic installer v1");
  std::vector<std::string> header;
  // Leaves out the last child, which is the screen. Writing `i + 1 <` instead of `size() - 1`
  // avoids the unsigned wrap when there are no children.
  for (size_t i = 0; i + 1 < root.children.size(); ++i) header.push_back(said(root.children[i]));
  EXPECT_THAT(header,
              ElementsAre("text 'Grelt'",
                          "text 'Rebuilt for your computer from your own copy of the game.'",
                          testing::StartsWith("text '")));
  const node screen = screenOf(root);
  EXPECT_EQ(screen.kind, part::screen);
  EXPECT_EQ(screen.name, "The build stopped");
}

// No game folder is set, so the last button is expected to be off. The build folder's text is
// matched by its start alone, as the path depends on where the test runs.
TEST_F(Access, StartScreenNotFound) {
  f.app->m.Game.Get = "https://example.com/grelt";
  f.app->scr = scrStart;
  const node screen = screenOf(tree());
  EXPECT_EQ(screen.name, "Your game");
  EXPECT_THAT(saidAll(screen.children),
              ElementsAre("text 'YOUR GAME'", "text 'Grelt was not found yet'",
                          "text 'Choose the folder it is installed in: the one with GRELT.EXE.'",
                          "button 'Choose folder…'", "button 'Where to get it…'",
                          "text 'WHERE TO BUILD IT'", testing::StartsWith("text '"),
                          "text 'The build stays here; your game folder is not changed.'",
                          "button 'Change…'", "text 'A short note.'",
                          "text 'Nothing from the game is downloaded or shared.'",
                          "button 'Choose what to build' off"));
}

TEST_F(Access, ChooseScreenCardsAreCheckBoxesNamedByTheirLabels) {
  f.app->scr = scrChoose;
  // The id "c1" belongs to the second card, "Target 1". One tick also gives the count in "Build
  // 1".
  f.app->st.Picked = std::vector<std::string>{"c1"};
  node screen = screenOf(tree());
  EXPECT_THAT(saidAll(screen.children),
              ElementsAre("text 'What to build'",
                          "text 'Tick what you want. Each downloads its own toolchain the first "
                          "time, so fewer is faster.'",
                          "check box 'Target 0'", "check box 'Target 1' checked", "button 'Back'",
                          "button 'Select all'", "button 'Build 1'"));
  // The card's note is its description, not a text of its own.
  EXPECT_EQ(screen.children[2].description, "Note 0");
  // Index 2 is the first card, after the two texts. Its rectangle is pinned to whole numbers, so a
  // change in the screen's layout has to be followed here.
  EXPECT_EQ(screen.children[2].r, (irect{36, 180, 302, 236}));

  // Ticking through the target changes the state, and the focus follows the keys.
  f.press(key::tab);
  f.press(key::space);
  screen = screenOf(treeOf(*f.app));
  EXPECT_EQ(said(screen.children[2]), "check box 'Target 0' focused checked");
  EXPECT_EQ(said(screen.children[6]), "button 'Build 2'");
}

// Sets up a run in the middle of its work, with the details open so that the output lines are
// drawn and the button reads "Hide details".
TEST_F(Access, WorkScreenBarIsAProgressIndicatorWithItsValue) {
  f.app->scr = scrWork;
  f.app->start = std::chrono::system_clock::now();
  f.app->step = 4;
  f.app->steps = 11;
  f.app->stepText = "Analysing the data";
  f.app->details = true;
  f.app->lines = {"first line", "second line", ""};
  const node screen = screenOf(tree());
  const std::vector<std::string> all = saidAll(screen.children);
  EXPECT_THAT(all, Contains("text 'Building your trellic'"));
  EXPECT_THAT(all, Contains("text 'Step 4 of 11:  Analysing the data'"));
  EXPECT_THAT(all, Contains("text 'second line'"));
  EXPECT_THAT(all, Contains("button 'Hide details'"));
  EXPECT_THAT(all, Contains("button 'Cancel'"));
  // The pointer leads into `screen`, so that node has to stay alive as a named variable while
  // `bar` is used.
  const node* bar = findNode(screen, [](const node& n) { return n.kind == part::progressBar; });
  ASSERT_NE(bar, nullptr);
  // Only finished steps count: during step 4 of 11 three are done, so the bar stands at 3/11, not
  // 4/11.
  EXPECT_DOUBLE_EQ(bar->value, 3.0 / 11);
  EXPECT_EQ(bar->r, (irect{36, 196, 864, 210}));
  // Between the step line and the elapsed line, as drawn.
  EXPECT_EQ(all[2], "progress bar 'Build progress'");
  EXPECT_THAT(all[3], testing::HasSubstr("so far"));
}

TEST_F(Access, DoneScreenNamesPlayButtonsWholeAndTellsHiddenOnes) {
  f.app->scr = scrDone;
  const std::string dir = f.app->repoDir();
  // Ten buttons are more than the screen shows at once: the first is in view, the last is not, yet
  // both are in the tree. The spoken name is the file name without its folder and ".cmd".
  for (int i = 0; i < 10; ++i)
    f.app->launchers.push_back(joinPath(dir, "Game" + std::to_string(i) + ".cmd"));
  f.app->msg = "Could not start it: gone";
  const node screen = screenOf(tree());
  const std::vector<std::string> all = saidAll(screen.children);
  EXPECT_EQ(all[0], "text 'Ready to play'");
  EXPECT_THAT(all, Contains("button 'Play Game0'"));
  EXPECT_THAT(all, Contains("button 'Play Game9' hidden"));
  EXPECT_THAT(all, Contains("button 'Add shortcuts to the desktop'"));
  EXPECT_THAT(all, Contains("button 'Rebuild'"));
  // The status comes after every other node of the screen, whatever was drawn last.
  EXPECT_EQ(all.back(), "status 'Could not start it: gone'");
  // The message's own drawn line is the status, not a text beside it.
  EXPECT_THAT(all, Not(Contains("text 'Could not start it: gone'")));
}

// No log path is set, and the log button is still listed, with " off", so a reader learns that it
// exists but cannot be used now. The exact list also fixes the order: title, reason, output lines,
// buttons.
TEST_F(Access, FailScreenTellsTheDisabledLogButton) {
  f.app->scr = scrFail;
  f.app->reason = "The setup ended with exit code 2.";
  f.app->lines = {"compiling", "error: no disk"};
  const node screen = screenOf(tree());
  EXPECT_THAT(saidAll(screen.children),
              ElementsAre("text 'The build stopped'", "text 'The setup ended with exit code 2.'",
                          "text 'compiling'", "text 'error: no disk'", "button 'Back'",
                          "button 'Open the log' off", "button 'Try again'"));
}

TEST_F(Access, PickerTabsAndProjects) {
  std::vector<entry> games;
  // Every fourth project, from 0 on, is for "Amiga" and the rest for "PC". Projects 1, 2, 3 and 79
  // are all "PC", so the filter keeps them, and 79 can be missing only because it is out of view.
  // Project 1 gets 60 extra letters to make its drawn title too long.
  for (int i = 0; i < 80; ++i) {
    games.push_back({"owner/p" + std::to_string(i),
                     "Project " + std::to_string(i) + (i == 1 ? std::string(60, 'x') : ""),
                     i % 4 ? "PC" : "Amiga"});
  }
  f.app->games = games;
  // `isBuilt` runs parallel to `games` by index, so it must have the same size before an element
  // is set.
  f.app->isBuilt.assign(games.size(), false);
  f.app->isBuilt[2] = true;
  f.app->m = {};
  f.app->scr = scrPick;
  f.app->plat = "PC";
  const node screen = screenOf(tree());
  const std::vector<std::string> all = saidAll(screen.children);
  EXPECT_THAT(all, Contains("tab 'All games'"));
  EXPECT_THAT(all, Contains("tab 'PC' checked"));
  EXPECT_THAT(all, Contains("tab 'Amiga'"));
  // A shortened title is told whole; projects scrolled out of view are not there.
  EXPECT_THAT(all, Contains("list item 'Project 1" + std::string(60, 'x') + "'"));
  EXPECT_THAT(all, Contains("list item 'Project 2'"));
  // Unlike a hidden play button, a project out of view is left out of the tree altogether.
  EXPECT_THAT(all, Not(Contains("list item 'Project 79'")));
  // The built mark is told through the description, so the name stays the plain title and can be
  // used for the search. Project 3 is the counterpart with an empty description.
  const node* built = findNode(screen, [](const node& n) { return n.name == "Project 2"; });
  const node* plain = findNode(screen, [](const node& n) { return n.name == "Project 3"; });
  ASSERT_TRUE(built && plain);
  EXPECT_EQ(built->description, "Built");
  EXPECT_EQ(plain->description, "");
}

// The button is looked for on both levels: it must be a direct child of the window and must not
// appear again inside the screen's panel.
TEST_F(Access, HeaderButtonsBelongToTheWindow) {
  f.app->games = std::vector<entry>{{"o/a", "A", "PC"}};
  f.app->scr = scrDone;
  const node root = tree();
  EXPECT_THAT(saidAll(root.children), Contains("button 'All games'"));
  EXPECT_THAT(saidAll(screenOf(root).children), Not(Contains("button 'All games'")));
}

// A reader refers to a target by its key. Tab changes only the focus, so the keys must match
// position by position; if they took in the focus or a count of frames, the reader would lose its
// place on every key press.
TEST_F(Access, KeysOfTargetsStayWhileTheyStayTheSame) {
  f.app->scr = scrChoose;
  const node before = screenOf(tree());
  f.press(key::tab);
  const node after = screenOf(treeOf(*f.app));
  // Has to be an ASSERT, since the loop below uses the first list's size to index both.
  ASSERT_EQ(before.children.size(), after.children.size());
  for (size_t i = 0; i < before.children.size(); ++i)
    EXPECT_EQ(before.children[i].key, after.children[i].key) << i;
  EXPECT_TRUE(after.children[2].focused);
}

}  // namespace

namespace {

// What a reader presses acts as Enter on it: focused first, a hidden target only brought into
// view, a target that is gone left alone.
TEST_F(Access, PressingThroughTheTreeActsAsEnter) {
  f.app->scr = scrChoose;
  node root = tree();
  const node* card = findNode(root, [](const node& n) { return n.name == "Target 1"; });
  ASSERT_NE(card, nullptr);
  // Nothing was ticked before, so the single "c1" comes from this press. The focus must have moved
  // to the card as well, as it would for a user of the keyboard.
  pressTarget(*f.app, root, card->key);
  EXPECT_EQ(f.app->st.Picked, std::vector<std::string>{"c1"});
  EXPECT_EQ(f.app->focus, card->target);

  f.draw();
  // Replacing `root` invalidates `card`, which pointed into the old tree, so targets are searched
  // for again from here on.
  root = treeOf(*f.app);
  // An unknown key stands for a target that went away after the reader fetched its tree. The ticks
  // must stay as they were.
  pressTarget(*f.app, root, "no such key");
  EXPECT_EQ(f.app->st.Picked, std::vector<std::string>{"c1"});
  const node* back = findNode(root, [](const node& n) { return n.name == "Back"; });
  ASSERT_NE(back, nullptr);
  // Focusing alone moves the focus and shows the ring but does not act; the screen changes only
  // with the press that follows.
  EXPECT_TRUE(focusTarget(*f.app, root, back->key));
  EXPECT_TRUE(f.app->showRing);
  pressTarget(*f.app, root, back->key);
  EXPECT_EQ(f.app->scr, scrStart);
}

// Starting a game the user cannot see would be a surprise, so the first press on a hidden button
// only scrolls to it.
TEST_F(Access, PressingAHiddenPlayButtonOnlyShowsIt) {
  f.app->scr = scrDone;
  const std::string dir = f.app->repoDir();
  for (int i = 0; i < 12; ++i)
    f.app->launchers.push_back(joinPath(dir, "Game" + std::to_string(i) + ".cmd"));
  const node root = tree();
  const node* hidden = findNode(root, [](const node& n) { return n.name == "Play Game11"; });
  ASSERT_NE(hidden, nullptr);
  // Makes sure that the button really is out of view; otherwise the press would test the ordinary
  // case.
  ASSERT_TRUE(hidden->r.empty());
  pressTarget(*f.app, root, hidden->key);
  // Both halves matter: no game was started, and the list has scrolled away from its top.
  EXPECT_TRUE(f.services->played().empty());
  EXPECT_GT(f.app->playScroll, 0);
}

}  // namespace
