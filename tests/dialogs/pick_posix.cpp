// The folder dialogs, with stand-in dialog programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "base/embedded.h"
#include "dialogs/dialogs.h"
#include "fakes.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::writeFile;

namespace {

// Starts each test from a known state: a game folder that passes the check for GRELT.EXE, a root
// folder and a `found` text. A test can then tell a pick that changed something from one that was
// dropped.
class Pick : public ::testing::Test {
 protected:
  void SetUp() override {
    app.sys = desktopServices();
    auto m = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
    // A failed assertion here also keeps the test body from running with an empty manifest.
    ASSERT_TRUE(m);
    app.m = *m;
    oldGame = freshDir("old-game").string();
    writeFile(fs::path(oldGame) / "GRELT.EXE", "");
    app.st.Game = oldGame;
    app.st.Root = freshDir("old-root").string();
    app.found = "Found on this computer";
    app.msg = "";
  }

  // Runs one dialog through chooseGame, to the end of its task.
  void choose(const std::string& program) {
    desk.forget(program);
    app.chooseGame();
    // The script writes `.done` before it exits, so the app may still be reading its answer. The
    // second wait is for the end of the app's own task; the result of a pick then lies in the
    // queue until the test runs it.
    ASSERT_TRUE(desk.waitDone(program));
    ASSERT_TRUE(fakes::eventually([&] { return !app.dialogOpen; }));
  }

  fakes::Desktop desk;
  App app;
  std::string oldGame;
};

TEST_F(Pick, AChosenFolderArrivesCleanedWithItsLettersIntact) {
  desk.add("zenity");
  fs::path game = freshDir("games") / "Grüße – Spiele";
  writeFile(game / "GRELT.EXE", "");
  // Two slashes and a line break follow the path; the game folder must come out without them.
  desk.reply("zenity", game.string() + "//\n");

  choose("zenity");
  // A pick does not touch the state from the dialog's thread. It waits in the queue until the UI
  // runs it.
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);

  EXPECT_EQ(app.st.Game, game.string());
  EXPECT_EQ(app.found, "Chosen by you");
  EXPECT_EQ(app.msg, "");
  const std::string title = "The folder Grelt is installed in";
  EXPECT_EQ(desk.args("zenity"),
            (std::vector<std::string>{"--file-selection", "--directory", "--title=" + title,
                                      "--filename=" + oldGame + "/"}));
  EXPECT_EQ(desk.title("zenity"), title);
}

TEST_F(Pick, TheDialogOpensAtTheFolderInUseElseAtHome) {
  desk.add("zenity");
  // Status 1 is a cancel, so no round changes the folders that the next one sets up.
  desk.status("zenity", 1);
  const std::string home = std::getenv("HOME");
  const std::string root = freshDir("root").string();
  // The folder in use counts only if it exists. With an empty game, or with `gone` below the old
  // one, the dialog starts at HOME, and the same goes for a root that has not been made yet.
  struct {
    std::string game, root;
    bool forRoot;
    std::string opensAt;
  } cases[] = {
      {oldGame, root, false, oldGame},
      {"", root, false, home},
      {oldGame + "/gone", root, false, home},
      {oldGame, root, true, root},
      {oldGame, root + "/not yet made", true, home},
  };
  for (const auto& c : cases) {
    app.st.Game = c.game;
    app.st.Root = c.root;
    desk.forget("zenity");
    if (c.forRoot) {
      app.chooseRoot();
    } else {
      app.chooseGame();
    }
    ASSERT_TRUE(desk.waitDone("zenity"));
    ASSERT_TRUE(fakes::eventually([&] { return !app.dialogOpen; }));
    // The start folder is zenity's last argument.
    EXPECT_EQ(desk.args("zenity").back(), "--filename=" + c.opensAt + "/") << c.game << c.root;
  }
}

TEST_F(Pick, OneDialogAtATime) {
  // A dialog that stays up until the test lets it answer.
  writeFile(desk.dir / "zenity", R"(#!/bin/sh
PATH=/usr/bin:/bin
here="${0%/*}"
echo started >> "$here/zenity.starts"
while [ ! -f "$here/zenity.go" ]; do sleep 0.02; done
rm -f "$here/zenity.go"
cat "$here/zenity.reply"
)");
  fs::permissions(desk.dir / "zenity", fs::perms(0755));
  fs::path game = freshDir("games") / "Grelt";
  writeFile(game / "GRELT.EXE", "");
  desk.reply("zenity", game.string() + "\n");
  // The script adds one line each time it starts, so this text counts the dialogs.
  auto starts = [&] { return testing_support::readFile(desk.dir / "zenity.starts"); };

  app.chooseGame();
  // The first dialog must be up before the next clicks, or they would not meet an open one.
  ASSERT_TRUE(fakes::eventually([&] { return !starts().empty(); }));
  app.chooseGame();
  app.chooseRoot();
  // Each further click tries to bring the open dialog forward; a stand-in dialog shows no
  // window to raise, so the user hears that one is open.
  ASSERT_TRUE(fakes::waitQueued(app, 2));
  fakes::runQueued(app);
  EXPECT_EQ(app.msg, dialogAlreadyOpen);
  app.msg.clear();
  // Gives a second dialog, if one was started by mistake, time to leave its line.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(starts(), "started\n");

  // Lets the dialog answer. The script removes the file again, so the next dialog waits for a go
  // of its own.
  writeFile(desk.dir / "zenity.go", "");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);
  EXPECT_EQ(app.st.Game, game.string());
  {
    // The dialog's thread may add to the queue, so even a look at it takes the lock.
    trellic::mutexLock lock(app.mu);
    EXPECT_TRUE(app.later.empty()) << "only the one dialog answered";
  }

  // Once it is answered, the next click opens the next one.
  app.chooseRoot();
  ASSERT_TRUE(fakes::eventually([&] { return starts() == "started\nstarted\n"; }));
  writeFile(desk.dir / "zenity.go", "");
  ASSERT_TRUE(fakes::waitQueued(app, 1));
  fakes::runQueued(app);
  // The reply file is unchanged, so the same folder now arrives as the root.
  EXPECT_EQ(app.st.Root, game.string());
}

TEST_F(Pick, TheTitleVariableWinsOverAnInheritedOne) {
  desk.add("zenity");
  testing_support::setEnv("PICK_TITLE", "inherited");
  desk.status("zenity", 1);
  EXPECT_EQ(runFolderDialog("Where to build it"), "");
  // Taken back at once, so that the variable does not reach the tests that follow.
  testing_support::setEnv("PICK_TITLE", nullptr);
  EXPECT_EQ(desk.title("zenity"), "Where to build it");
}

// In each case the caller sees an empty string and nothing else. The exit status is judged before
// the output: `/tmp` printed with status 5 is no choice, and a blank line with status 0 is none
// either.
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

// Without a start folder the argument is left out rather than passed empty. With one it comes last
// as a bare word, and an absolute path needs no `./` before it.
TEST_F(Pick, KdialogServesWhenZenityIsMissing) {
  desk.add("kdialog");
  desk.reply("kdialog", "/srv/games/\n");
  EXPECT_EQ(runFolderDialog("Where to build it"), "/srv/games");
  EXPECT_EQ(desk.args("kdialog"),
            (std::vector<std::string>{"--title=Where to build it", "--getexistingdirectory"}));
  EXPECT_EQ(desk.title("kdialog"), "Where to build it");
  EXPECT_EQ(runFolderDialog("Where to build it", "/srv/games"), "/srv/games");
  EXPECT_EQ(desk.args("kdialog"),
            (std::vector<std::string>{"--title=Where to build it", "--getexistingdirectory",
                                      "/srv/games"}));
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
    // The cancel queued nothing, so the one action comes from the second dialog.
    EXPECT_EQ(app.later.size(), 1u);
  }
  // The pick has arrived but has not run yet, so the old game still stands. It changes when the
  // queue is run.
  EXPECT_EQ(app.st.Game, oldGame);
  EXPECT_EQ(app.found, "Found on this computer");
  fakes::runQueued(app);
  EXPECT_EQ(app.st.Game, game.string());
}

// The check for GRELT.EXE happens when the queued action runs. A refusal sets the message and
// leaves the folder and its `found` text alone; the next good pick clears the message again.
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
  // The build lies in the root's `grelt-trellic` folder, the form `slug` gives to `Grelt
  // (trellic)`. Of its two files only the `.sh` is a launcher; the log must stay out of the list.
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
  // Finding a finished build must not move the user on to another screen.
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.st.Game, oldGame);
}

}  // namespace
