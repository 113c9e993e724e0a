/*
 * Drives the picker without a window: frames are drawn on a memory surface, input is written into
 * app->in, and Update is called by hand. Layout tests look at the commands and click targets that
 * drawPick leaves behind. Picks fetch in the background and put their reply in app->later, so
 * nothing changes on screen until the next Update. The later fixture adds a loopback code host,
 * whose gates let a test choose which reply comes first.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/app.h"
#include "base/stamps.h"
#include "catalog/code_host.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::setEnv;
using testing_support::writeFile;

namespace {

// Entry i is titled "Game i", so a title in an expectation also tells the entry's place in the
// catalog.
std::vector<entry> catalogOf(const std::vector<std::string>& plats) {
  std::vector<entry> out;
  for (size_t i = 0; i < plats.size(); ++i) {
    out.push_back({"owner/game-" + std::to_string(i), "Game " + std::to_string(i), plats[i]});
  }
  return out;
}

// A draft stands first in the list, so a pick gets `tag` only if it passes over drafts.
std::string releaseList(const std::string& tag) {
  return R"([{"tag_name":"draft-1","html_url":"u","draft":true},{"tag_name":")" + tag +
         R"(","html_url":"u","draft":false}])";
}

// The values are pasted in without escaping, so they must not contain quotes or backslashes.
std::string manifestText(const std::string& title, const std::string& repo,
                         const std::string& accent, const std::string& play = "") {
  return R"({"title":")" + title + R"(","repo":")" + repo + R"(","accent":")" + accent +
         R"(","play":")" + play + R"("})";
}

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = newApp(true);
    ASSERT_TRUE(made) << made.error().text();
    app = std::move(*made);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580);
  }
  // If newApp fails, SetUp returns before the surface is made, but TearDown still runs;
  // cairo_surface_destroy accepts the null pointer.
  void TearDown() override { cairo_surface_destroy(surface); }

  void useCatalog(std::vector<entry> games) {
    app->games = std::move(games);
    // toPicker comes after the assignment because it also works out isBuilt, which must match the
    // new list entry for entry.
    app->toPicker();
  }

  // One frame: drawn, then the tick that follows it, with a click at (x, y) when asked.
  void frame() {
    app->Draw(surface);
    app->Update();
  }
  void click(double x, double y) {
    // Drawing first puts the click targets where the present tab and scroll have them. x and y are
    // layout units, which app->k turns into pixels.
    app->Draw(surface);
    app->in.px = x * app->k;
    app->in.py = y * app->k;
    app->in.pressed = true;
    app->Update();
    app->in.pressed = false;
  }

  // What drawPick alone draws (the kit's commands), with its click targets left in nextHits.
  drawList drawPickOnly() {
    drawList ops;
    // Emptied so that a test sees only the targets of this one draw.
    app->nextHits.clear();
    trellic::mutexLock lock(app->mu);
    app->drawPick(ops);
    return ops;
  }

  // y is compared exactly, which works because the layout uses whole numbers: tabs at 110, and
  // unscrolled list rows at 158, 196 and so on, 38 apart.
  static std::vector<drawCmd> buttonsAt(const std::vector<drawCmd>& ops, double y) {
    std::vector<drawCmd> out;
    for (auto& o : ops) {
      if (o.k == drawCmd::Button && o.y == y) out.push_back(o);
    }
    return out;
  }

  // Ticks until the condition holds (replies come through the UI queue).
  template <class F>
  bool until(F done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Waits for one queued reply without running it, then runs it with one tick.
  bool nextReply() {
    // No Update is called while waiting, so the state stays as it was until the single frame below
    // runs the reply. That lets a test look at the effect of one reply at a time.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!queued()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frame();
    return true;
  }
  bool queued() {
    trellic::mutexLock lk(app->mu);
    return !app->later.empty();
  }

  std::unique_ptr<App> app;
  cairo_surface_t* surface = nullptr;
};

TEST_F(Picker, EmbeddedCatalogOpensOnTheWholeList) {
  ASSERT_TRUE(app->games);
  EXPECT_EQ(app->games->size(), 66u);
  EXPECT_EQ(platforms(*app->games).size(), 9u);
  for (const entry& e : *app->games) {
    EXPECT_FALSE(e.Repo.empty() || e.Title.empty() || e.Platform.empty()) << e.Repo;
  }
  EXPECT_EQ(app->scr, scrPick);
  EXPECT_EQ(app->title, "Trellic launcher " + version);
  EXPECT_EQ(app->isBuilt.size(), 66u);

  auto ops = drawPickOnly();
  EXPECT_EQ(buttonsAt(ops, 110).size(), 10u) << "All games and nine platforms";
  EXPECT_EQ(buttonsAt(ops, 158).size(), 3u);
  EXPECT_EQ(app->scroll, 0);
  // The row does not wrap, so every tab must end inside the content width to be seen and hit.
  const auto tabs = buttonsAt(ops, 110);
  // 864 is the surface's width of 900 less the same 36 that lies to the left of the first tab.
  EXPECT_LE(tabs.back().x + tabs.back().w, 864) << tabs.back().s;
}

TEST_F(Picker, TabsMostFrequentFirstTiesInCatalogOrder) {
  // A and C occur three times each, B and D once. A comes before C, and B before D, because each
  // is met first in the catalog.
  useCatalog(catalogOf({"A", "B", "C", "A", "C", "A", "C", "D"}));
  EXPECT_EQ(platforms(*app->games), (std::vector<std::string>{"A", "C", "B", "D"}));
  app->plat = "C";
  auto tabs = buttonsAt(drawPickOnly(), 110);
  ASSERT_EQ(tabs.size(), 5u);
  const char* labels[] = {"All games", "A", "C", "B", "D"};
  double x = 36;
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(tabs[i].s, labels[i]);
    EXPECT_EQ(tabs[i].x, x);
    // A tab is its label's width plus 28, with 8 between tabs. The selected tab, C, is measured in
    // the regular weight too, so choosing a tab does not shift the others.
    EXPECT_DOUBLE_EQ(tabs[i].w, app->width(labels[i], 15, 0) + 28)
        << "regular width, even when bold";
    EXPECT_EQ(tabs[i].h, 32);
    EXPECT_EQ(tabs[i].primary, i == 2) << labels[i];
    x += tabs[i].w + 8;
  }
}

TEST_F(Picker, ShownEntriesFollowTheTabInCatalogOrder) {
  useCatalog(catalogOf({"A", "B", "A", "A", "B"}));
  app->plat = "A";
  auto rows = buttonsAt(drawPickOnly(), 158);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].s, "Game 0");
  EXPECT_EQ(rows[1].s, "Game 2");
  EXPECT_EQ(rows[2].s, "Game 3");
  // Columns are 280 apart, a button of 268 and a gap of 12, which gives 36, 316 and 596.
  EXPECT_EQ(rows[1].x, 316);
  EXPECT_EQ(rows[2].x, 596);
  EXPECT_EQ(rows[0].w, 268);

  app->plat = "";
  auto all = drawPickOnly();
  EXPECT_EQ(buttonsAt(all, 158).size(), 3u);
  ASSERT_EQ(buttonsAt(all, 196).size(), 2u);
  EXPECT_EQ(buttonsAt(all, 196)[0].s, "Game 3");
}

TEST_F(Picker, LongTitlesAreShortenedToTheButton) {
  useCatalog({{"o/long", std::string(80, 'W'), "A"}});
  auto row = buttonsAt(drawPickOnly(), 158);
  ASSERT_EQ(row.size(), 1u);
  // The title may take 228 of the button's 268 units; what is cut out is replaced by " … ".
  EXPECT_EQ(row[0].s, app->fit(std::string(80, 'W'), 15, 0, 228));
  EXPECT_NE(row[0].s.find(" … "), std::string::npos);
}

// Rows are 38 apart and 32 high, so n rows take 38n - 6. The band from 158 to 540 shows 382. 40
// entries make 14 rows or 526 units, which leaves 144 to scroll; 7 entries make 3 rows or 108,
// which is 274 less than the band.
TEST_F(Picker, ScrollLimitAndBar) {
  struct {
    size_t n;
    double asked, held;
    bool bar;
  } cases[] = {
      {7, 50, 0, false},      // 3 rows: over -274, nothing to scroll
      {40, 1000, 144, true},  // 14 rows: over 144
      {40, -20, 0, true},
      {40, 100, 100, true},
  };
  for (auto& c : cases) {
    useCatalog(catalogOf(std::vector<std::string>(c.n, "A")));
    app->scroll = c.asked;
    auto ops = drawPickOnly();
    EXPECT_EQ(app->scroll, c.held) << c.n << " entries, asked " << c.asked;
    const drawCmd* bar = nullptr;
    for (auto& o : ops) {
      if (o.k == drawCmd::Round && o.x == 872) bar = &o;
    }
    ASSERT_EQ(bar != nullptr, c.bar) << c.n;
    if (!bar) continue;
    EXPECT_NEAR(bar->h, 277.4, 0.05);
    // The bar takes the same share of the band as the band does of the list: 382 * 382 / 526,
    // about 277.4. At the full scroll of 144 it starts near 262.6 and so ends at 540.
    EXPECT_DOUBLE_EQ(bar->h, 145924.0 / 526);
    EXPECT_DOUBLE_EQ(bar->y, 158 + 382 * c.held / 526);
    EXPECT_EQ(bar->w, 4);
    EXPECT_EQ(bar->r, 2);
    EXPECT_EQ(bar->c, edge);
  }
}

TEST_F(Picker, WheelScrollsOneRowPerNotchWithinTheLimit) {
  useCatalog(catalogOf(std::vector<std::string>(40, "A")));
  frame();
  app->in.wheelY = -1;
  frame();
  app->in.wheelY = 0;
  // Update only adds the wheel's movement, and drawPick brings scroll back within its limits, so
  // one more frame with the wheel at rest comes before the check.
  frame();
  EXPECT_EQ(app->scroll, 38);
  app->in.wheelY = -10;
  frame();
  app->in.wheelY = 0;
  frame();
  // Ten notches ask for 38 + 380 = 418 and are held at 144; twenty the other way are held at 0.
  EXPECT_EQ(app->scroll, 144);
  app->in.wheelY = 20;
  frame();
  app->in.wheelY = 0;
  frame();
  EXPECT_EQ(app->scroll, 0);
}

TEST_F(Picker, TabClickResetsScrollEvenOnTheSelectedTab) {
  useCatalog(catalogOf(std::vector<std::string>(40, "A")));
  app->plat = "A";
  app->scroll = 90;
  auto tabs = buttonsAt(drawPickOnly(), 110);
  ASSERT_EQ(tabs.size(), 2u);
  click(tabs[1].x + 5, 120);
  EXPECT_EQ(app->plat, "A");
  EXPECT_EQ(app->scroll, 0);

  app->scroll = 90;
  // The "All games" tab starts at x = 36, so this click lands on it and clears the platform.
  click(40, 120);
  EXPECT_EQ(app->plat, "");
  EXPECT_EQ(app->scroll, 0);
}

TEST_F(Picker, ListClicksOnlyInsideTheBand) {
  useCatalog(catalogOf(std::vector<std::string>(40, "A")));
  // Row 0 from 139 to 171, half under the tabs; row 1 from 177.
  app->scroll = 19;
  drawPickOnly();
  EXPECT_TRUE(app->clip.empty()) << "clip is emptied after the list";
  const hit* first = nullptr;
  for (auto& h : app->nextHits) {
    // The bound of 150 leaves out the tabs, which end at 142, and still lets through a list target
    // that was cut too high.
    if (!first && h.r.x0 == 36 && h.r.y0 >= 150) first = &h;
  }
  ASSERT_NE(first, nullptr);
  // The button spans 139 to 171, but its target starts at the band's edge, 158; 304 is 36 + 268.
  EXPECT_EQ(first->r, (irect{36, 158, 304, 171}));

  // Wholly above the band: rows 0 and 1 at scroll 100 register nothing; nor anything below 540.
  app->scroll = 100;
  drawPickOnly();
  for (auto& h : app->nextHits) {
    if (h.r.y0 >= 150) {
      EXPECT_GE(h.r.y0, 158);
      EXPECT_LE(h.r.y1, 540);
    }
  }
  size_t listTargets = 0;
  for (auto& h : app->nextHits) listTargets += h.r.y0 >= 158;
  // Rows 2 (134..166, cut) to 12 (514..546, cut): 11 rows of 3.
  EXPECT_EQ(listTargets, 33u);

  // A click on the hidden part of a half-shown button does nothing; on its shown part it picks.
  app->scroll = 19;
  click(100, 150);
  EXPECT_EQ(app->picking, 0);
  EXPECT_EQ(app->msg, "");
  click(100, 165);
  EXPECT_EQ(app->picking, 1);
  EXPECT_EQ(app->msg, "Getting Game 0…");
  // Nothing serves this game, so the pick ends in an error; waiting for it means that no fetch is
  // left running when the fixture goes.
  ASSERT_TRUE(until([&] { return app->msg.rfind("Couldn't get Game 0: ", 0) == 0; })) << app->msg;
}

TEST_F(Picker, ListIsDrawnOnlyInsideTheBand) {
  useCatalog(catalogOf(std::vector<std::string>(40, "A")));
  app->scroll = 19;
  // Only the list's commands, on the background: any paint outside the band shows.
  app->paint(surface, drawPickOnly());
  // Cairo needs a flush before its pixels are read directly.
  cairo_surface_flush(surface);
  auto pixel = [&](int x, int y) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast to 32-bit
    // pixels. The mask drops the alpha byte.
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<std::uint32_t*>(row)[x] & 0xFFFFFF;
  };
  const std::uint32_t background = 0x10131A;
  EXPECT_EQ(pixel(100, 150), background) << "row 0 above the band stays unpainted";
  EXPECT_NE(pixel(100, 165), background) << "row 0 inside the band is painted";
  EXPECT_EQ(pixel(100, 545), background) << "nothing below the band";
}

// A game counts as built when the state file named after the last part of its repo has a non-empty
// "built" string. Unreadable, wrongly typed or absent files count as not built and raise no error.
TEST_F(Picker, BuiltMarks) {
  auto config = testing_support::sandboxRoot() / "config" / "trellic-launcher";
  writeFile(config / "marked.json", R"({"root":"/r","game":"","built":"v2","picked":null})");
  writeFile(config / "unbuilt.json", R"({"root":"/r","built":""})");
  writeFile(config / "damaged.json", R"({"built":"v2")");
  writeFile(config / "shouting.json", R"({"BUILT":"abc"})");
  writeFile(config / "wrongtype.json", R"({"built":7})");
  std::filesystem::create_directories(config / "folder.json");
  // The end of this test writes missing.json, so one left from an earlier run has to go first.
  std::filesystem::remove(config / "missing.json");
  struct {
    const char* repo;
    bool want;
  } cases[] = {
      {"owner/marked", true},     {"other/marked/", true},  {"owner/unbuilt", false},
      {"owner/damaged", false},   {"owner/missing", false}, {"owner/shouting", true},
      {"owner/wrongtype", false}, {"owner/folder", false},
  };
  std::vector<entry> games;
  for (auto& c : cases) {
    EXPECT_EQ(built(c.repo), c.want) << c.repo;
    games.push_back({c.repo, c.repo, "A"});
  }

  useCatalog(games);
  ASSERT_EQ(app->isBuilt.size(), games.size());
  std::vector<std::pair<double, double>> dots;
  for (auto& o : drawPickOnly()) {
    if (o.k == drawCmd::Dot) {
      EXPECT_EQ(o.c, good);
      dots.push_back({o.x, o.y});
    }
  }
  // Entries 0 (column 0, row 0), 1 (column 1, row 0) and 5 (column 2, row 1).
  EXPECT_EQ(dots, (std::vector<std::pair<double, double>>{{50, 174}, {330, 174}, {610, 212}}));

  // A build finished in between shows on the way back to the list.
  writeFile(config / "missing.json", R"({"built":"v1"})");
  // The marks are read in toPicker, not while drawing, so the new file shows only after this call.
  app->toPicker();
  EXPECT_TRUE(app->isBuilt[4]);
}

class PickerOnHost : public Picker {
 protected:
  void SetUp() override {
    Picker::SetUp();
    setEnv("TRELLIC_API_BASE", host.api().c_str());
    setEnv("TRELLIC_RAW_BASE", host.raw().c_str());
  }
  void TearDown() override {
    // The host goes away with this test, so later tests are pointed at a loopback port where they
    // expect no answer.
    setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_RAW_BASE", "http://127.0.0.1:9");
    Picker::TearDown();
  }
  void pickEntry(size_t i) { app->pick((*app->games)[i]); }
  codeHost host;
};

TEST_F(PickerOnHost, SuccessfulPickContinuesWithTheFetchedManifest) {
  // One DOS game, then 40 Amiga games: game-7 is the Amiga tab's seventh, row 2, column 0.
  std::vector<std::string> plats{"DOS"};
  // resize keeps the one DOS entry and fills up to 41 with Amiga, so catalog index 7 is index 6 on
  // the Amiga tab.
  plats.resize(41, "Amiga");
  useCatalog(catalogOf(plats));
  host.releases("owner/game-7", releaseList("v3.1"));
  host.manifestAt("owner/game-7", "v3.1", manifestText("Beta Quest", "owner/game-7", "#1E90FF"));
  app->plat = "Amiga";
  app->scroll = 60;
  frame();
  click(100, 180);  // row 2 lies at 174..206 when scrolled by 60
  EXPECT_EQ(app->msg, "Getting Game 7…");
  ASSERT_TRUE(until([&] { return app->scr != scrPick; })) << app->msg;
  EXPECT_EQ(app->scr, scrStart);
  EXPECT_EQ(app->msg, "");
  EXPECT_EQ(app->commit, "v3.1");
  EXPECT_EQ(app->m.Title, "Beta Quest");
  EXPECT_EQ(app->title, "Beta Quest — trellic launcher " + version);
  EXPECT_EQ(app->accent, (color{0x1E, 0x90, 0xFF, 255}));
  // The start screen is showing now, so these notches must leave the picker's scroll alone; the 60
  // checked below proves it.
  app->in.wheelY = 3;  // the wheel moves only the picker's list
  frame();
  app->in.wheelY = 0;

  // The header's "All games" goes back to the same tab and place.
  click(800, 60);
  frame();
  EXPECT_EQ(app->scr, scrPick);
  EXPECT_EQ(app->plat, "Amiga");
  EXPECT_EQ(app->scroll, 60);
  EXPECT_EQ(app->accent, defaultAccent);
  // Going back also clears the fetched manifest, so nothing of the last game stays behind on the
  // picker.
  EXPECT_EQ(app->m.Title, "");
  EXPECT_EQ(app->m.Repo, "");
  EXPECT_EQ(app->title, "Trellic launcher " + version);
}

TEST_F(PickerOnHost, PickOfAGameBuiltBeforeOpensOnTheDoneScreen) {
  useCatalog({{"plenwick/gamma-trellic", "Gamma", "DOS"}});
  // This file alone marks the game as built: it lies in the folder named after the repo and
  // matches the manifest's "Play*". No state file is written.
  writeFile(testing_support::sandboxRoot() / "home" / "trellic" / "gamma-trellic" / "Play Gamma.sh",
            "");
  host.releases("plenwick/gamma-trellic", releaseList("v1"));
  host.manifestAt("plenwick/gamma-trellic", "v1",
                  manifestText("Gamma", "plenwick/gamma-trellic", "#00AA00", "Play*"));
  pickEntry(0);
  ASSERT_TRUE(until([&] { return app->scr != scrPick; })) << app->msg;
  EXPECT_EQ(app->scr, scrDone);
  EXPECT_EQ(app->launchers.size(), 1u);
  EXPECT_EQ(app->title, "Gamma — trellic launcher " + version);
}

TEST_F(PickerOnHost, OnlyTheLatestPickCounts) {
  useCatalog({{"o/first", "First", "A"}, {"o/second", "Second", "A"}});
  host.releases("o/first", releaseList("f1"));
  host.manifestAt("o/first", "f1", manifestText("First", "o/first", "#111111"));
  host.releases("o/second", releaseList("s1"));
  host.manifestAt("o/second", "s1", manifestText("Second", "o/second", "#222222"));

  for (bool firstArrivesFirst : {true, false}) {
    SCOPED_TRACE(firstArrivesFirst ? "first reply first" : "first reply last");
    app->toPicker();
    // Both gates close before the picks, so neither reply can arrive until the test lets it
    // through.
    host.close("o/first");
    host.close("o/second");
    pickEntry(0);
    pickEntry(1);
    EXPECT_EQ(app->msg, "Getting Second…");
    // With both requests held at their gates, opening one makes its reply the only one that can be
    // queued.
    ASSERT_TRUE(until([&] { return host.waiting("o/first") && host.waiting("o/second"); }));

    if (firstArrivesFirst) {
      host.open("o/first");
      ASSERT_TRUE(nextReply());
      EXPECT_EQ(app->scr, scrPick) << "the stale reply is dropped";
      EXPECT_EQ(app->msg, "Getting Second…");
      host.open("o/second");
      ASSERT_TRUE(nextReply());
    } else {
      host.open("o/second");
      ASSERT_TRUE(nextReply());
      host.open("o/first");
      // The late reply of the first pick is run after the second has been accepted, and must not
      // replace it.
      ASSERT_TRUE(nextReply());
    }
    EXPECT_EQ(app->scr, scrStart);
    EXPECT_EQ(app->m.Title, "Second");
    EXPECT_EQ(app->commit, "s1");
    EXPECT_EQ(app->msg, "");
  }
}

TEST_F(PickerOnHost, FailuresStayOnThePickerWithTheReason) {
  host.releases("o/drafts", R"([{"tag_name":"d","html_url":"u","draft":true}])");
  host.releases("o/empty", "[]");
  host.releases("o/nomanifest", releaseList("v1"));
  host.releases("o/badmanifest", releaseList("v1"));
  host.manifestAt("o/badmanifest", "v1", R"({"title": 5})");
  host.releases("o/badtag", releaseList("v1~1"));
  host.manifestAt("o/badtag", "v1~1", manifestText("T", "o/badtag", "#123456"));
  // U+202E turns the text after it right to left. For this tag and the 101-character one the
  // expected message leaves the tag out, while "v1~1" is quoted.
  const std::string longTag(101, 'v'), turnedTag = "v1\u202e";
  host.releases("o/longtag", releaseList(longTag));
  // The manifest is served even under a refused tag, so the error must come from the tag check and
  // not from a missing file.
  host.manifestAt("o/longtag", longTag, manifestText("T", "o/longtag", "#123456"));
  host.releases("o/turnedtag", releaseList(turnedTag));
  host.manifestAt("o/turnedtag", turnedTag, manifestText("T", "o/turnedtag", "#123456"));
  host.releases("o/badname", releaseList("v1"));
  host.manifestAt("o/badname", "v1", manifestText("T", "o/..", "#123456"));
  struct {
    const char* repo;
    // Only the beginning is compared, since the wording after an address comes from the failed
    // request.
    std::string want;  // the message line's beginning
  } cases[] = {
      {"o/unknown", "Couldn't get T: " + host.api() + "/repos/o/unknown/releases?per_page=5: "},
      {"o/drafts", "Couldn't get T: o/drafts has no release yet"},
      {"o/empty", "Couldn't get T: o/empty has no release yet"},
      {"o/nomanifest",
       "Couldn't get T: " + host.raw() + "/o/nomanifest/v1/launcher/launcher.json: "},
      {"o/badmanifest", "Couldn't get T: cannot read number into \"title\""},
      {"o/badtag", "Couldn't get T: the release tag \"v1~1\" of o/badtag is not a plain name"},
      {"o/longtag", "Couldn't get T: the release tag of o/longtag is not a plain name"},
      {"o/turnedtag", "Couldn't get T: the release tag of o/turnedtag is not a plain name"},
      {"o/badname", "Couldn't get T: launcher.json: repo \"o/..\" has no usable folder name"},
  };
  const std::string before = app->commit;
  for (auto& c : cases) {
    useCatalog({{c.repo, "T", "A"}});
    pickEntry(0);
    ASSERT_TRUE(nextReply()) << c.repo;
    EXPECT_EQ(app->msg.substr(0, c.want.size()), c.want) << app->msg;
    EXPECT_EQ(app->scr, scrPick) << c.repo;
    // A failed pick must leave no half-taken state: the revision and the manifest stay as they
    // were.
    EXPECT_EQ(app->commit, before) << c.repo;
    EXPECT_EQ(app->m.Repo, "") << c.repo;
  }
}

TEST_F(Picker, UnreachableHostIsReportedAndTheEntryCanBePickedAgain) {
  useCatalog({{"o/x", "Xeno", "A"}});
  for (int round = 1; round <= 2; ++round) {
    app->pick((*app->games)[0]);
    // `picking` counts picks and is not set back by a failure, so the second round expects 2.
    EXPECT_EQ(app->picking, round);
    EXPECT_EQ(app->msg, "Getting Xeno…");
    ASSERT_TRUE(nextReply());
    EXPECT_EQ(app->msg.rfind("Couldn't get Xeno: ", 0), 0u) << app->msg;
    EXPECT_GT(app->msg.size(), std::string("Couldn't get Xeno: ").size());
    EXPECT_EQ(app->scr, scrPick);
  }
}

}  // namespace
