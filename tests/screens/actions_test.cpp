// The screens' actions reach the desktop only through the record's services: here fakes that
// record what they were asked and answer as each test says.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/stamps.h"
#include "dialogs/dialogs.h"
#include "frame.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;
namespace fs = std::filesystem;

namespace {

// Polls `ready` until it holds or a minute has passed.
template <class F>
bool eventually(F&& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct Actions : ::testing::Test {
  Frame f;

  void SetUp() override {
    f.app->m = sampleManifest(0);
    f.app->st.Root = testing_support::freshDir("root").string();
  }

  // A folder that holds the game's one file.
  static std::string gameFolder(const std::string& name) {
    fs::path dir = testing_support::freshDir(name);
    testing_support::writeFile(dir / "GRELT.EXE", "");
    return dir.string();
  }

  // Waits for a background task to queue its answer, then runs it as the next tick does.
  bool answered() {
    const bool queued = eventually([&] {
      mutexLock lock(f.app->mu);
      return !f.app->later.empty();
    });
    f.tick();
    return queued;
  }

  // Clicks the button labelled `label` in its middle.
  void press(const std::string& label) {
    const drawCmd b = f.one(drawCmd::Button, label);
    f.click(b.x + b.w / 2, b.y + b.h / 2);
  }
};

TEST_F(Actions, StartScreenHandsTheGetLinkToTheDesktopAndAsksForBothFolders) {
  f.app->m.Game.Get = "https://example.org/get grelt";
  f.draw();
  press("Where to get it…");
  EXPECT_TRUE(eventually([&] {
    return f.services->opened() == std::vector<std::string>{"https://example.org/get grelt"};
  }));

  const std::string game = gameFolder("game");
  f.services->answerFolder(game);
  press("Choose folder…");
  ASSERT_TRUE(answered());
  EXPECT_EQ(f.app->st.Game, game);
  EXPECT_EQ(f.app->found, "Chosen by you");

  const std::string root = testing_support::freshDir("elsewhere").string();
  f.services->answerFolder(root);
  press("Change…");
  ASSERT_TRUE(answered());
  EXPECT_EQ(f.app->st.Root, root);
  EXPECT_EQ(f.services->dialogTitles(),
            (std::vector<std::string>{"The folder Grelt is installed in", "Where to build it"}));
  EXPECT_EQ(f.app->scr, scrStart);
}

TEST_F(Actions, AChosenGameFolderAndRootAreKeptAtOnce) {
  f.app->stPath = (testing_support::freshDir("config") / "grelt-trellic.json").string();
  f.draw();
  const std::string game = gameFolder("game");
  f.services->answerFolder(game);
  press("Choose folder…");
  ASSERT_TRUE(answered());
  state saved;
  ASSERT_TRUE(decodeState(testing_support::readFile(f.app->stPath), saved));
  EXPECT_EQ(saved.Game, game);
  EXPECT_EQ(testing_support::readFile(f.app->stPath), encodeState(f.app->st));

  const std::string root = testing_support::freshDir("elsewhere").string();
  f.services->answerFolder(root);
  press("Change…");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(decodeState(testing_support::readFile(f.app->stPath), saved));
  EXPECT_EQ(saved.Root, root);
  EXPECT_EQ(saved.Game, game);
}

TEST_F(Actions, ASecondClickWhileADialogIsOpenRaisesItOrSaysItIsOpen) {
  f.draw();
  f.services->holdDialogs();
  // However the test ends, the dialog's task is let go before the record goes.
  struct letGo {
    Actions& t;
    ~letGo() {
      t.f.services->releaseDialogs();
      (void)eventually([this] { return !t.f.app->dialogOpen; });
    }
  } release{*this};
  press("Choose folder…");
  ASSERT_TRUE(eventually([&] { return f.services->dialogTitles().size() == 1; }));

  // Where the dialog can be brought to the front, that is all.
  f.services->answerRaise(true);
  press("Choose folder…");
  ASSERT_TRUE(eventually([&] { return f.services->raised().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  f.tick();
  EXPECT_EQ(f.app->msg, "");
  EXPECT_EQ(f.services->raised(), std::vector<std::string>{"The folder Grelt is installed in"});

  // Where it cannot, the user hears that it is open; no second dialog is started.
  f.services->answerRaise(false);
  press("Choose folder…");
  ASSERT_TRUE(answered());
  EXPECT_EQ(f.app->msg, dialogAlreadyOpen);
  EXPECT_EQ(f.services->dialogTitles().size(), 1u);
}

TEST_F(Actions, ACancelledDialogChangesNothing) {
  f.app->st.Game = "/not/there";
  f.draw();
  f.services->answerFolder("");
  press("Choose folder…");
  // Nothing is queued for a cancel; give the task a moment to prove it.
  ASSERT_TRUE(eventually([&] { return f.services->dialogTitles().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  f.tick();
  EXPECT_EQ(f.app->st.Game, "/not/there");
  EXPECT_EQ(f.app->msg, "");
}

TEST_F(Actions, DoneScreenPlaysOpensAndMakesShortcutsThroughTheServices) {
  const std::string folder = f.app->repoDir();
  f.app->scr = scrDone;
  f.app->launchers = {folder + "/Grelt (trellic).sh", folder + "/Other.sh"};
  f.draw();

  press("Play Other");
  EXPECT_EQ(f.services->played(), std::vector<std::string>{folder + "/Other.sh"});
  EXPECT_EQ(f.app->msg, "Started Other.");
  f.services->answerPlay(Error("no such file"));
  press("Play Grelt");
  EXPECT_EQ(f.app->msg, "Could not start it: no such file");

  press("Add shortcuts to the desktop");
  EXPECT_EQ(f.services->shortcutProjects(), std::vector<std::string>{"grelt-trellic"});
  EXPECT_EQ(f.services->shortcutLaunchers(), f.app->launchers);
  EXPECT_EQ(f.app->msg, "The shortcuts are in your applications menu and on the desktop.");
  f.services->answerShortcuts(Error("disk full"));
  press("Add shortcuts to the desktop");
  EXPECT_EQ(f.app->msg, "Could not make the shortcuts: disk full");

  press("Open the build folder");
  EXPECT_TRUE(eventually([&] { return f.services->opened() == std::vector<std::string>{folder}; }));
  EXPECT_EQ(f.app->scr, scrDone);
}

TEST_F(Actions, FailScreenOpensTheLogOnlyWhenThereIsOne) {
  f.app->scr = scrFail;
  f.draw();
  press("Open the log");
  // Nothing was started that could still arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(f.services->opened().empty());
  f.app->logPath = "/logs/grelt-trellic.log";
  f.draw();
  press("Open the log");
  EXPECT_TRUE(eventually(
      [&] { return f.services->opened() == std::vector<std::string>{"/logs/grelt-trellic.log"}; }));
}

TEST_F(Actions, TheReleaseCheckAsksTheServicesAndItsButtonOpensThePage) {
  f.services->answerRelease({"v0.2.0", "https://example.org/releases/v0.2.0"});
  f.draw();
  ASSERT_TRUE(startReleaseCheck(*f.app, "v0.1.0"));
  ASSERT_TRUE(eventually([&] {
    mutexLock lock(f.app->mu);
    return !f.app->newTag.empty();
  }));
  EXPECT_EQ(f.services->releaseLookups(),
            std::vector<std::string>{"plenwick/grelt-trellic v0.1.0"});
  // No action was queued: the record's news alone brings the button on the next tick.
  ASSERT_TRUE(f.tick());
  press("v0.2.0 is out: download");
  EXPECT_TRUE(eventually([&] {
    return f.services->opened() == std::vector<std::string>{"https://example.org/releases/v0.2.0"};
  }));
}

TEST_F(Actions, NoReleaseIsLookedUpWhenTheCheckShouldNotRun) {
  f.app->shots = "shots";
  EXPECT_FALSE(startReleaseCheck(*f.app, "v0.1.0"));
  f.app->shots.clear();
  EXPECT_FALSE(startReleaseCheck(*f.app, "dev-1"));
  EXPECT_TRUE(f.services->releaseLookups().empty());
}

}  // namespace
