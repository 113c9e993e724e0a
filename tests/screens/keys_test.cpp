// The keyboard path: Tab and Shift+Tab walk the click targets in drawing order with a ring that
// shows only once a key was used, Enter and Space act on the focused target, Escape goes back
// where a Back button is drawn, and the picker answers to arrows, page keys and typing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frame.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;

namespace {

// The ring expected around a target's rectangle: two units wide, two units clear of it.
void expectRingAround(const Frame& f, irect r) {
  const auto rings = f.rings();
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].x, r.x0 - 3);
  EXPECT_EQ(rings[0].y, r.y0 - 3);
  EXPECT_EQ(rings[0].w, r.x1 - r.x0 + 6);
  EXPECT_EQ(rings[0].h, r.y1 - r.y0 + 6);
  EXPECT_EQ(rings[0].size, 2);
  EXPECT_EQ(rings[0].c, focusRing);
}

struct Keys : ::testing::Test {
  Frame f;

  void SetUp() override {
    f.app->m = sampleManifest(2);
    f.app->accent = rgb(0xAA0000);
    f.app->st.Picked = std::vector<std::string>{};
    f.app->scr = scrChoose;
  }
};

const irect card0{36, 180, 302, 236}, card1{313, 180, 579, 236}, back{36, 518, 196, 558},
    selectAll{208, 518, 368, 558};

TEST_F(Keys, TabWalksTheTargetsInDrawingOrderWithARingOnlyOnceAKeyWasUsed) {
  f.draw();
  EXPECT_TRUE(f.rings().empty());
  const std::vector<irect> order{card0, card1, back, selectAll, card0};
  for (const irect& r : order) {
    f.press(key::tab);
    ASSERT_NO_FATAL_FAILURE(expectRingAround(f, r));
  }
  f.press(key::tab, true);  // Shift+Tab from the first wraps to the last
  expectRingAround(f, selectAll);
  f.press(key::tab, true);
  expectRingAround(f, back);

  // A click hides the ring, and the next key brings it back.
  f.click(600, 400);
  EXPECT_TRUE(f.rings().empty());
  EXPECT_EQ(f.app->scr, scrChoose);
  f.press(key::tab);
  expectRingAround(f, selectAll);
}

TEST_F(Keys, EnterAndSpaceActOnTheFocusedTargetOncePerPress) {
  f.draw();
  f.press(key::space);  // nothing focused yet: nothing happens
  EXPECT_TRUE(f.app->st.Picked->empty());

  f.press(key::tab);
  f.press(key::space);
  EXPECT_EQ(*f.app->st.Picked, std::vector<std::string>{"c0"});
  f.press(key::space, false, true);  // a held key repeats, but acts only once
  EXPECT_EQ(*f.app->st.Picked, std::vector<std::string>{"c0"});
  f.press(key::enter);
  EXPECT_TRUE(f.app->st.Picked->empty());

  f.press(key::tab);
  f.press(key::tab);  // Back
  f.press(key::enter);
  EXPECT_EQ(f.app->scr, scrStart);
  // The new screen starts without a focus; Tab begins at its first target.
  EXPECT_TRUE(f.rings().empty());
  f.press(key::tab);
  expectRingAround(f, {674, 162, 844, 202});  // "Choose folder…"
}

TEST_F(Keys, EscapeGoesBackOnlyWhereABackButtonIsDrawn) {
  const std::vector<std::pair<screen, screen>> cases{{scrChoose, scrStart},
                                                     {scrFail, scrStart},
                                                     {scrWork, scrWork},
                                                     {scrDone, scrDone},
                                                     {scrStart, scrStart}};
  for (const auto& [from, to] : cases) {
    f.app->scr = from;
    f.draw();
    f.press(key::escape);
    EXPECT_EQ(f.app->scr, to) << from;
  }
  // On the work screen it never cancels the build.
  trellic::mutexLock lock(f.app->mu);
  EXPECT_FALSE(f.app->cancelled);
  EXPECT_EQ(f.app->msg, "");
}

TEST_F(Keys, AKeyAndAClickInOneTickActInTheirOrderAndAScreenChangeDropsTheRest) {
  // Escape first: the choose screen is left, and the click meant for its first card is dropped.
  f.draw();
  f.app->in.keys = {{.k = key::escape, .shift = false, .repeat = false, .text = {}}};
  f.app->in.keysBeforePress = 1;
  f.click(100, 200);
  f.app->in.keys.clear();
  EXPECT_EQ(f.app->scr, scrStart);
  EXPECT_TRUE(f.app->st.Picked->empty());

  // The click first, on Back: the Tab that came after it was meant for the choose screen.
  f.app->scr = scrChoose;
  f.draw();
  f.app->in.keys = {{.k = key::tab, .shift = false, .repeat = false, .text = {}}};
  f.app->in.keysBeforePress = 0;
  f.click(100, 530);
  f.app->in.keys.clear();
  EXPECT_EQ(f.app->scr, scrStart);
  EXPECT_TRUE(f.rings().empty());

  // A click that stays on the screen lets the keys after it act: the card is ticked, then Tab
  // moves on from it.
  f.app->scr = scrChoose;
  f.draw();
  f.app->in.keys = {{.k = key::tab, .shift = false, .repeat = false, .text = {}}};
  f.click(100, 200);
  f.app->in.keys.clear();
  EXPECT_EQ(*f.app->st.Picked, std::vector<std::string>{"c0"});
  expectRingAround(f, card1);
}

// A picker of 40 projects in three columns: 14 rows, of which 10 are in view at once.
struct PickerKeys : ::testing::Test {
  Frame f;

  void SetUp() override {
    std::vector<entry> games;
    for (int i = 0; i < 40; ++i) {
      const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
      games.push_back({"owner/p" + n, "Project " + n, "PC"});
    }
    games[25].Title = "Grelt Deluxe";
    games[26].Title = "Grelt Classic";
    games[30].Title = "zeta";
    f.app->games = games;
    f.app->toPicker();
    f.draw();
  }

  // The list's button at place `n`, as drawn with the scroll of the moment.
  irect place(int n) const {
    const int x = 36 + 280 * (n % 3);
    const int y = static_cast<int>(158 + 38 * (n / 3) - f.app->scroll);
    return {x, y, x + 268, y + 32};
  }
};

TEST_F(PickerKeys, ArrowsWalkTheProjectsAndKeepTheFocusedOneInView) {
  f.press(key::down);  // the first press lands on the first project in view
  expectRingAround(f, place(0));
  f.press(key::right);
  expectRingAround(f, place(1));
  f.press(key::down);
  expectRingAround(f, place(4));
  f.press(key::up);
  f.press(key::left);
  f.press(key::left);  // no further than the first
  expectRingAround(f, place(0));
  EXPECT_EQ(f.app->scroll, 0);

  for (int i = 0; i < 13; ++i) f.press(key::down);
  EXPECT_EQ(f.app->scroll, 144);  // row 13 fully in view, the list at its end
  expectRingAround(f, place(39));
  f.press(key::down);
  expectRingAround(f, place(39));

  // Enter picks the focused project, as a click would.
  f.press(key::enter);
  EXPECT_EQ(f.app->msg, "Getting Project 39…");
  // The lookup goes to a closed port and its reply comes back through the queue.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    {
      trellic::mutexLock lock(f.app->mu);
      if (!f.app->later.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  f.draw();
  f.app->Update();
  EXPECT_TRUE(f.app->msg.starts_with("Couldn't get Project 39: ")) << f.app->msg;
}

TEST_F(PickerKeys, PageKeysHomeAndEndScrollWithinTheList) {
  f.press(key::pageDown);
  EXPECT_EQ(f.app->scroll, 144);
  f.press(key::pageUp);
  EXPECT_EQ(f.app->scroll, 0);
  f.press(key::end);
  EXPECT_EQ(f.app->scroll, 144);
  f.press(key::home);
  EXPECT_EQ(f.app->scroll, 0);

  // A focused project scrolled out of view loses its ring, and the arrows bring it back.
  f.press(key::down);
  expectRingAround(f, place(0));
  f.press(key::end);
  EXPECT_TRUE(f.rings().empty());
  f.press(key::right);
  EXPECT_EQ(f.app->scroll, 0);
  expectRingAround(f, place(1));
}

TEST_F(PickerKeys, TypingJumpsToTheFirstProjectWhoseTitleStartsWithTheLetters) {
  f.type("g");
  expectRingAround(f, place(25));
  f.type("R");  // any case
  f.type("elt");
  expectRingAround(f, place(25));
  // A blank belongs to the title being typed: it does not act on the focused project.
  f.app->in.keys = {{.k = key::space, .shift = false, .repeat = false, .text = {}},
                    {.k = key::text, .shift = false, .repeat = false, .text = " "}};
  f.app->Update();
  f.app->in.keys.clear();
  f.draw();
  EXPECT_EQ(f.app->msg, "");
  f.type("c");
  expectRingAround(f, place(26));
  f.type("x");  // nothing starts with "grelt cx": the focus stays
  expectRingAround(f, place(26));

  // A second later the letters start a new search, and the list scrolls to the project found.
  for (int i = 0; i < 31; ++i) f.app->Update();
  f.type("Z");
  EXPECT_EQ(f.app->scroll, 30);
  expectRingAround(f, place(30));
}

}  // namespace
