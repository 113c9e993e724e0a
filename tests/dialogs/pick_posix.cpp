// The folder dialogs, with stand-in dialog programs.
#include <gtest/gtest.h>

#include "core/app.h"
#include "core/embedded.h"
#include "dialogs/dialogs.h"
#include "fakes.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::writeFile;

namespace {

class Pick : public ::testing::Test {
 protected:
  void SetUp() override {
    app.sys = desktopServices();
    auto m = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
    ASSERT_TRUE(m);
    app.m = *m;
    oldGame = freshDir("old-game").string();
    writeFile(fs::path(oldGame) / "GRELT.EXE", "");
    app.st.Game = oldGame;
    app.st.Root = freshDir("old-root").string();
    app.found = "Found on this computer";
    app.msg = "";
  }

  // Runs one dialog through chooseGame and applies its answer.
  void choose(const std::string& program) {
    desk.forget(program);
    app.chooseGame();
    ASSERT_TRUE(desk.waitDone(program));
  }

  fakes::Desktop desk;
  App app;
  std::string oldGame;
};

TEST_F(Pick, AChosenFolderArrivesCleanedWithItsLettersIntact) {
  desk.add("zenity");
  fs::path game = freshDir("games") / "Grüße – Spiele";
  writeFile(game / "GRELT.EXE", "");
  desk.reply("zenity", game.string() + "//\n");

  choose("zenity");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);

  EXPECT_EQ(app.st.Game, game.string());
  EXPECT_EQ(app.found, "Chosen by you");
  EXPECT_EQ(app.msg, "");
  const std::string title = "The folder Grelt is installed in";
  EXPECT_EQ(desk.args("zenity"),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title}));
  EXPECT_EQ(desk.title("zenity"), title);
}

TEST_F(Pick, TheTitleVariableWinsOverAnInheritedOne) {
  desk.add("zenity");
  testing_support::setEnv("PICK_TITLE", "inherited");
  desk.status("zenity", 1);
  EXPECT_EQ(runFolderDialog("Where to build it"), "");
  testing_support::setEnv("PICK_TITLE", nullptr);
  EXPECT_EQ(desk.title("zenity"), "Where to build it");
}

TEST_F(Pick, ACancelledFailedOrMissingDialogGivesNothing) {
  // Cancel: zenity prints nothing and exits with 1.
  desk.add("zenity");
  desk.status("zenity", 1);
  EXPECT_EQ(runFolderDialog("t"), "");
  // A failing dialog counts as nothing even when it printed something.
  desk.reply("zenity", "/tmp\n");
  desk.status("zenity", 5);
  EXPECT_EQ(runFolderDialog("t"), "");
  // Blank output.
  desk.reply("zenity", " \n");
  desk.status("zenity", 0);
  EXPECT_EQ(runFolderDialog("t"), "");
  // No dialog program at all.
  fs::remove(desk.dir / "zenity");
  EXPECT_EQ(runFolderDialog("t"), "");
}

TEST_F(Pick, KdialogServesWhenZenityIsMissing) {
  desk.add("kdialog");
  desk.reply("kdialog", "/srv/games/\n");
  EXPECT_EQ(runFolderDialog("Where to build it"), "/srv/games");
  EXPECT_EQ(desk.args("kdialog"),
            (std::vector<std::string>{"--title=Where to build it", "--getexistingdirectory"}));
  EXPECT_EQ(desk.title("kdialog"), "Where to build it");
}

TEST_F(Pick, ACancelChangesNothingAndALaterPickStillCounts) {
  desk.add("zenity");
  desk.status("zenity", 1);
  choose("zenity");

  fs::path game = freshDir("games") / "Grelt";
  writeFile(game / "GRELT.EXE", "");
  desk.reply("zenity", game.string() + "\n");
  desk.status("zenity", 0);
  choose("zenity");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  {
    trellic::mutexLock lock(app.mu);
    EXPECT_EQ(app.later.size(), 1u);
  }
  EXPECT_EQ(app.st.Game, oldGame);
  EXPECT_EQ(app.found, "Found on this computer");
  fakes::runQueued(app);
  EXPECT_EQ(app.st.Game, game.string());
}

TEST_F(Pick, AFolderWithoutTheGameIsRefusedUntilAGoodOneComes) {
  desk.add("zenity");
  fs::path empty = freshDir("no-game");
  desk.reply("zenity", empty.string() + "\n");
  choose("zenity");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);
  EXPECT_EQ(app.msg, "That folder has no GRELT.EXE. Pick the one the game is installed in.");
  EXPECT_EQ(app.st.Game, oldGame);
  EXPECT_EQ(app.found, "Found on this computer");

  fs::path game = freshDir("games") / "Grelt";
  writeFile(game / "GRELT.EXE", "");
  desk.reply("zenity", game.string() + "\n");
  choose("zenity");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);
  EXPECT_EQ(app.msg, "");
  EXPECT_EQ(app.st.Game, game.string());
  EXPECT_EQ(app.found, "Chosen by you");
}

TEST_F(Pick, ANewRootWithAFinishedBuildFindsItsLaunchersOnTheSameScreen) {
  desk.add("zenity");
  fs::path root = freshDir("root");
  writeFile(root / "grelt-trellic" / "Grelt (trellic).sh", "");
  writeFile(root / "grelt-trellic" / "Grelt (trellic).log", "");
  desk.reply("zenity", root.string() + "/\n");
  app.scr = scrStart;

  app.chooseRoot();
  ASSERT_TRUE(desk.waitDone("zenity"));
  EXPECT_EQ(desk.title("zenity"), "Where to build it");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);

  EXPECT_EQ(app.st.Root, root.string());
  EXPECT_EQ(app.launchers,
            (std::vector<std::string>{(root / "grelt-trellic" / "Grelt (trellic).sh").string()}));
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.st.Game, oldGame);
}

}  // namespace
