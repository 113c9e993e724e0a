#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"
#include "frame.h"
#include "platform/folders.h"
#include "screens/screens.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;
namespace fs = std::filesystem;

namespace {

// What one run of the screenshot mode did, tick by tick, as the window host would drive it.
struct ShotRun {
  std::int64_t endTick = 0;                 // the Update that returned the termination signal
  std::vector<std::int64_t> quitTicks;      // ticks after which `quitting` was set
  std::vector<std::vector<drawCmd>> saved;  // what was drawn in each tick that saved a picture
};

// Drives Update and two Draws per tick (a window library may draw more often than it
// updates) until the loop ends.
ShotRun drive(Frame& f, int maxTicks = 200) {
  ShotRun run;
  for (int tick = 1; tick <= maxTicks; ++tick) {
    if (f.app->Update() == loop::terminate) {
      run.endTick = f.app->frame;
      break;
    }
    if (f.app->quitting) run.quitTicks.push_back(f.app->frame);
    const int before = f.app->shotN;
    f.draw();
    if (f.app->shotN != before) run.saved.push_back(f.ops);
    f.draw();
  }
  return run;
}

std::pair<int, int> pictureSize(const fs::path& p) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
  std::pair<int, int> size{-1, -1};
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  }
  cairo_surface_destroy(s);
  return size;
}

bool drew(const std::vector<drawCmd>& ops, drawCmd::kind k, const std::string& s) {
  for (const auto& op : ops) {
    if (op.k == k && op.s == s) return true;
  }
  return false;
}

struct ShotMode : ::testing::Test {
  Frame f;
  fs::path out;
  fs::path fake;

  void SetUp() override {
    f.app->m = sampleManifest(5);
    f.app->m.Game.Steam = "Grelt";
    f.app->m.Game.Files = {"GRELT.EXE|GRELT.COM", "*.DAT", "GR??.CFG"};
    f.app->st.Root = pathText(testing_support::freshDir("root"));
    out = testing_support::freshDir("shots") / "not" / "yet" / "there";
    f.app->shots = pathText(out);
    fake = fs::path(tempDir()) / "SteamLibrary" / "steamapps" / "common" / "Grelt";
    fs::remove_all(fs::path(tempDir()) / "SteamLibrary");
  }
};

// The download scene that follows the screens.
void expectDownloadScene(const std::vector<drawCmd>& ops) {
  EXPECT_TRUE(drew(ops, drawCmd::Text, "Building your trellic"));
  EXPECT_TRUE(drew(ops, drawCmd::Text,
                   "Getting the trellic's source: plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 "
                   "MB, 3.1 MB/s"));
  EXPECT_TRUE(
      drew(ops, drawCmd::Text, "4s so far. The first build is long; you can leave it running."));
  EXPECT_TRUE(drew(ops, drawCmd::Button, "Show details"));
}

// The done screen with as many launchers as a project of many targets leaves: all of them in
// two columns, the main game's first although it sorts fourth.
void expectManyLaunchersScene(const std::vector<drawCmd>& ops) {
  std::vector<std::string> play;
  for (const auto& op : ops) {
    if (op.k == drawCmd::Button && op.s.rfind("Play ", 0) == 0) play.push_back(op.s);
  }
  ASSERT_EQ(play.size(), 8u);
  EXPECT_EQ(play.front(), "Play Grelt");
  EXPECT_EQ(play[1], "Play Grelt (trellic).3ds");
  EXPECT_TRUE(drew(ops, drawCmd::Text, "Ready to play"));
}

TEST_F(ShotMode, SevenScenesTheDownloadAndManyLaunchersOnePictureEachThenTheLoopEnds) {
  // Tick 1 stages scene 0 in the fake Steam folder made from the first alternatives.
  f.app->Update();
  EXPECT_TRUE(fs::is_regular_file(fake / "GRELT.EXE"));
  EXPECT_FALSE(fs::exists(fake / "GRELT.COM"));
  EXPECT_TRUE(fs::is_regular_file(fake / "game.DAT"));
  EXPECT_TRUE(fs::is_regular_file(fake / "GRxx.CFG"));
  f.draw();
  const ShotRun run = drive(f);

  EXPECT_EQ(run.quitTicks.front(), 73);
  EXPECT_EQ(run.endTick, 74);
  ASSERT_EQ(run.saved.size(), 9u);
  EXPECT_EQ(f.app->shotN, 9);
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(pictureSize(out / shotFile(n)), std::make_pair(900, 580)) << n;
  }
  EXPECT_FALSE(fs::exists(out / shotFile(9)));
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::owner_all, fs::perms::owner_all);

  // Scene 0 found the game there; the staged folder is gone once the run has ended.
  EXPECT_TRUE(drew(run.saved[0], drawCmd::Text, "Found in your Steam library"));
  EXPECT_FALSE(fs::exists(fs::path(tempDir()) / "SteamLibrary"));
  EXPECT_TRUE(drew(run.saved[0], drawCmd::Button, "Choose what to build"));
  EXPECT_TRUE(drew(run.saved[1], drawCmd::Text, "Grelt was not found yet"));
  EXPECT_TRUE(drew(run.saved[2], drawCmd::Text, "Step 4 of 11:  " + sampleStepText()));
  EXPECT_TRUE(drew(run.saved[2], drawCmd::Button, "Show details"));
  EXPECT_TRUE(drew(run.saved[3], drawCmd::Text,
                   "12m34s so far. The first build is long; you can leave it running."));
  EXPECT_TRUE(drew(run.saved[3], drawCmd::Text, "  Already done (skipping)."));
  EXPECT_TRUE(drew(run.saved[4], drawCmd::Button, "Play Grelt"));
  EXPECT_TRUE(drew(run.saved[4], drawCmd::Button, "Play Grelt Widescreen"));
  EXPECT_TRUE(drew(run.saved[5], drawCmd::Text, "The build stopped"));
  EXPECT_TRUE(drew(run.saved[5], drawCmd::Text, "  Python: py -3"));
  bool logOn = false;
  for (const auto& op : run.saved[5])
    logOn |= op.k == drawCmd::Button && op.s == "Open the log" && op.on;
  EXPECT_TRUE(logOn);

  // Five choices: the first and the fifth are ticked.
  EXPECT_EQ(f.app->st.Picked, (std::vector<std::string>{"c0", "c4"}));
  EXPECT_TRUE(drew(run.saved[6], drawCmd::Button, "Build 2"));
  EXPECT_TRUE(drew(run.saved[6], drawCmd::Button, "Select all"));

  expectDownloadScene(run.saved[7]);
  expectManyLaunchersScene(run.saved[8]);
}

TEST_F(ShotMode, WithoutChoicesSixPicturesTheDownloadAndManyLaunchers) {
  f.app->m.Choices.clear();
  const ShotRun run = drive(f);
  EXPECT_EQ(run.quitTicks.front(), 65);
  EXPECT_EQ(run.endTick, 66);
  ASSERT_EQ(run.saved.size(), 8u);
  EXPECT_TRUE(fs::exists(out / shotFile(7)));
  EXPECT_FALSE(fs::exists(out / shotFile(8)));
  expectDownloadScene(run.saved[6]);
  expectManyLaunchersScene(run.saved[7]);
}

TEST_F(ShotMode, ThePickerIsPicturedOnceAsItStands) {
  f.app->scr = scrPick;
  const ShotRun run = drive(f);
  EXPECT_EQ(run.quitTicks.front(), 9);
  EXPECT_EQ(run.endTick, 10);
  EXPECT_EQ(f.app->shotN, 1);
  EXPECT_EQ(f.app->scr, scrPick);
  EXPECT_TRUE(fs::exists(out / shotFile(0)));
  EXPECT_FALSE(fs::exists(out / shotFile(1)));
}

TEST_F(ShotMode, AnUnwritableFolderUsesUpTheNumbersAndStillEnds) {
  const fs::path blocker = testing_support::freshDir("blocked") / "file";
  testing_support::writeFile(blocker, "not a folder");
  f.app->shots = pathText(blocker / "shots");
  const ShotRun run = drive(f);
  EXPECT_EQ(run.endTick, 74);
  EXPECT_EQ(f.app->shotN, 9);
}

TEST_F(ShotMode, RemovesOnlyWhatItMadeInTheTemporaryFolder) {
  // Another program's Steam library is already there, with a file of its own.
  const fs::path library = fs::path(tempDir()) / "SteamLibrary";
  testing_support::writeFile(library / "steamapps" / "libraryfolder.vdf", "keep");
  testing_support::writeFile(fake / "GRxx.CFG", "keep too");
  drive(f);
  EXPECT_EQ(testing_support::readFile(library / "steamapps" / "libraryfolder.vdf"), "keep");
  EXPECT_EQ(testing_support::readFile(fake / "GRxx.CFG"), "keep too");
  EXPECT_FALSE(fs::exists(fake / "GRELT.EXE"));
  EXPECT_FALSE(fs::exists(fake / "game.DAT"));
}

TEST_F(ShotMode, AWindowClosedDuringTheFirstSceneStillRemovesIt) {
  f.app->Update();
  ASSERT_TRUE(fs::is_directory(fake));
  f.app->in.closeRequested = true;
  EXPECT_EQ(f.app->Update(), loop::terminate);
  EXPECT_FALSE(fs::exists(fs::path(tempDir()) / "SteamLibrary"));
}

TEST_F(ShotMode, StagesOnlyOnItsTicks) {
  f.app->scr = scrDone;
  for (int tick = 1; tick <= 8; ++tick) {
    f.app->Update();
    if (tick == 1) {
      EXPECT_EQ(f.app->scr, scrStart);
    }
    f.app->scr = scrDone;  // a scene left alone is not staged again until tick 9
  }
  EXPECT_EQ(f.app->scr, scrDone);
  f.app->shotN = 2;
  f.app->Update();  // tick 9
  EXPECT_EQ(f.app->scr, scrWork);
  EXPECT_EQ(f.app->step, 4);
  EXPECT_EQ(f.app->steps, 11);
  EXPECT_EQ(f.app->lines.size(), 8u);
  EXPECT_TRUE(f.app->msg.empty());
}

TEST_F(ShotMode, APatternThatClimbsOutOfTheFolderMakesNoFile) {
  f.app->m.Game.Files = {"../../escaped.EXE"};
  f.app->Update();
  EXPECT_FALSE(fs::exists(fake.parent_path().parent_path() / "escaped.EXE"));
  EXPECT_FALSE(fs::exists(fs::path(tempDir()) / "SteamLibrary" / "escaped.EXE"));
  f.draw();
  EXPECT_TRUE(drew(f.ops, drawCmd::Text, "Grelt was not found yet"));
}

}  // namespace
