// The screens drawn alone: the drawing part with the embedded fonts, a small view and actions
// that only note which of them ran. No application record takes part, so what a screen
// offers follows from its view alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/picker.h"
#include "frame.h"
#include "kit/font.h"
#include "screens/screens.h"

using namespace trellic;
using screens_test::sampleManifest;

namespace {

using targets = std::vector<std::pair<std::string, std::string>>;

// The screen functions leave their click targets in d.nextHits and their draw commands in `dst`.
// `ran` is the one string into which the actions write, so it tells only of the last one that ran.
struct ScreenAlone : ::testing::Test {
  drawing d;
  drawList dst;
  std::string ran;

  // A fatal failure here keeps the test body from running, so no screen is drawn without its
  // fonts.
  void SetUp() override { ASSERT_TRUE(loadFonts(d).ok()); }

  // An action that notes its name when it runs.
  std::function<void()> note(std::string name) {
    // The closure owns its copy of the name but writes through `this`, so it must not run after
    // the fixture is gone.
    return [this, name = std::move(name)] { ran = name; };
  }

  // The click targets recorded, each with its label and the action it runs.
  targets recorded() {
    targets all;
    // Running the targets in drawing order ties each label to its action. `ran` is cleared before
    // each call, so a target whose action notes nothing shows up with an empty name and not with
    // that of the target before it.
    for (const hit& h : d.nextHits) {
      ran.clear();
      h.fn();
      all.emplace_back(h.name, ran);
    }
    return all;
  }
};

TEST_F(ScreenAlone, StartOffersWhatTheGameFolderAndTheChoicesCallFor) {
  struct row {
    const char* name;
    bool found;
    const char* get;
    size_t choices;
    targets want;
  };
  // The order within `want` counts, since it is compared with the drawing order. The third row
  // keeps its https link although the game is found, which shows that the link button needs both a
  // missing game and an https address. With 0 choices a found game leads straight to "build", with
  // 2 it leads to "choose".
  const std::vector<row> rows = {
      {"missing, with a get link",
       false,
       "https://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"},
        {"Where to get it…", "openGet"},
        {"Change…", "chooseRoot"}}},
      {"missing, with a link that is not https",
       false,
       "http://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"}, {"Change…", "chooseRoot"}}},
      {"found, without choices",
       true,
       "https://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"},
        {"Change…", "chooseRoot"},
        {"Build my trellic", "build"}}},
      {"found, with choices",
       true,
       "",
       2,
       {{"Choose folder…", "chooseGame"},
        {"Change…", "chooseRoot"},
        {"Choose what to build", "choose"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // All rows share one drawing, and recorded() walks the whole of d.nextHits, so targets left by
    // the row before would be counted in this one.
    d.nextHits.clear();
    dst.clear();
    manifest m = sampleManifest(r.choices);
    m.Game.Get = r.get;
    // The found text is passed in the missing rows too; what is offered has to follow `found`, not
    // whether there is a text.
    const std::string game = "/games/grelt", foundText = "Found in your Steam library",
                      repoDir = "/builds/grelt-trellic";
    startScreen(
        d, dst,
        {.m = m, .game = game, .found = r.found, .foundText = foundText, .repoDir = repoDir},
        {.chooseGame = note("chooseGame"),
         .openGet = note("openGet"),
         .chooseRoot = note("chooseRoot"),
         .build = note("build"),
         .choose = note("choose")});
    EXPECT_EQ(recorded(), r.want);
  }
}

TEST_F(ScreenAlone, ChooseTicksEachCardWholeAndCountsTheTickedOnTheBuildButton) {
  const manifest m = sampleManifest(4);
  // Three IDs are picked, out of manifest order, but only c3 and c1 belong to a card. The button
  // must therefore say "Build 2", and since two of the four cards are still unticked, the other
  // one says "Select all".
  const std::optional<std::vector<std::string>> picked =
      std::vector<std::string>{"c3", "gone", "c1"};
  chooseScreen(d, dst, {.m = m, .picked = picked},
               {.toggle = [this](const std::string& id) { ran = "toggle " + id; },
                .back = note("back"),
                .selectAll = [this](bool every) { ran = every ? "all" : "none"; },
                .build = note("build")});

  // The cards come before the buttons, and the loop below relies on this when it takes targets 0
  // to 3 as the cards.
  EXPECT_EQ(recorded(), (targets{{"Target 0", "toggle c0"},
                                 {"Target 1", "toggle c1"},
                                 {"Target 2", "toggle c2"},
                                 {"Target 3", "toggle c3"},
                                 {"Back", "back"},
                                 {"Select all", "all"},
                                 {"Build 2", "build"}}));
  // A stray ID from another manifest ticks nothing and is not counted.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const hit& card = d.nextHits[i];
    // The target is the whole card, not just its tick box, and the choice's note becomes its
    // `about` text.
    EXPECT_EQ(card.r, choiceCard(i));
    EXPECT_EQ(card.kind, role::checkBox);
    EXPECT_EQ(card.about, "Note " + std::to_string(i));
    EXPECT_EQ(card.checked, i == 1 || i == 3);
  }
}

TEST_F(ScreenAlone, PickOffersTheTabsAndOnlyTheProjectsOfTheView) {
  std::vector<entry> games;
  for (const char* plat : {"PC", "DOS", "PC", "PC", "DOS"}) {
    // The number is the size before the push, so it equals the entry's index: games 0, 2 and 3 are
    // PC, 1 and 4 are DOS.
    const std::string n = std::to_string(games.size());
    games.push_back({"owner/game-" + n, "Game " + n, plat});
  }
  const std::string plat = "PC";
  const std::vector<size_t> shown{0, 2, 3};
  // Indexed by place in the catalog, not in `shown`: entry 2 marks Game 2, which is the second row
  // drawn. Game 3 lies past the end and has to count as not built.
  const std::vector<bool> isBuilt{false, false, true};  // shorter than the catalog
  pickScreen(d, dst, {.games = games, .plat = plat, .shown = shown, .isBuilt = isBuilt},
             {.tab = [this](const std::string& value) { ran = "tab " + value; },
              .pick = [this](const entry& e) { ran = "pick " + e.Repo; }});

  EXPECT_EQ(recorded(), (targets{{"All games", "tab "},
                                 {"PC", "tab PC"},
                                 {"DOS", "tab DOS"},
                                 {"Game 0", "pick owner/game-0"},
                                 {"Game 2", "pick owner/game-2"},
                                 {"Game 3", "pick owner/game-3"}}));
  // `listItem` is -1 for a tab. For a project it is the place among the rows shown, not the
  // catalog index, so Game 2 has 1 and Game 3 has 2.
  struct want {
    role kind;
    bool checked;
    int listItem;
    const char* about;
  };
  const std::vector<want> rows = {
      {role::tab, false, -1, ""},          {role::tab, true, -1, ""},
      {role::tab, false, -1, ""},          {role::listItem, false, 0, ""},
      {role::listItem, false, 1, "Built"}, {role::listItem, false, 2, ""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(d.nextHits[i].name);
    EXPECT_EQ(d.nextHits[i].kind, rows[i].kind);
    EXPECT_EQ(d.nextHits[i].checked, rows[i].checked);
    EXPECT_EQ(d.nextHits[i].listItem, rows[i].listItem);
    EXPECT_EQ(d.nextHits[i].about, rows[i].about);
  }
  // Of the three projects shown only Game 2 is built, so a single dot is expected in the whole
  // list.
  EXPECT_EQ(
      std::count_if(dst.begin(), dst.end(), [](const drawCmd& c) { return c.k == drawCmd::Dot; }),
      1);
  // The band's clip ends with the list, so nothing after it is cut.
  EXPECT_EQ(d.clip, irect{});
}

}  // namespace
