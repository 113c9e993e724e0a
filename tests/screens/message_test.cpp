// The message line: it belongs to the screen it was set on, never covers a button, and tells
// of an open that failed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/paths.h"
#include "frame.h"
#include "support/sandbox.h"

using namespace trellic;
using screens_test::Frame;
using screens_test::sampleManifest;
using testing_support::freshDir;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// The height of a line of regular 14 as the kit draws it (ascent and descent of the face).
constexpr double lineHeight = 19;

struct Message : ::testing::Test {
  Frame f;

  void SetUp() override {
    f.app->m = sampleManifest(5);
    f.app->st.Root = pathText(freshDir("root"));
    const fs::path game = freshDir("game");
    writeFile(game / "GRELT.EXE", "");
    f.app->st.Game = pathText(game);
    f.app->found = "Found on this computer";
  }

  std::vector<drawCmd> messageLines() const {
    std::vector<drawCmd> out;
    for (const auto& op : f.ops) {
      if (op.k == drawCmd::Text && op.c == warn && op.size == 14 && op.font == 0) out.push_back(op);
    }
    return out;
  }

  void clickButton(const std::string& label) {
    f.draw();
    const drawCmd b = f.one(drawCmd::Button, label);
    f.click(b.x + b.w / 2, b.y + b.h / 2);
  }

  // Waits until a background task has queued something, then runs it as the next tick would.
  void runQueuedSoon() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
      {
        trellic::mutexLock lock(f.app->mu);
        if (!f.app->later.empty()) break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "nothing came back";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    f.app->Update();
    f.draw();
  }
};

TEST_F(Message, NeverCoversAButtonAndStaysInTheWindow) {
  const std::string path = "/home/someone/trellic/logs/grelt-trellic-20250101-120000.log";
  const std::string texts[] = {
      "Stopped.",
      "The last build is still stopping. Try again in a moment.",
      "Could not open " + path + ": xdg-open: exit status 3",
      "Could not open " + path + "/" + path + "/" + path + ": " + std::string(300, 'x'),
  };
  f.app->launchers = {joinPath(f.app->repoDir(), "Grelt (trellic).sh")};
  f.app->logPath = path;
  f.app->reason = "It broke.";
  const screen screens[] = {scrStart, scrChoose, scrWork, scrDone, scrFail, scrPick};
  for (const screen s : screens) {
    if (s == scrPick) f.app->games = std::vector<entry>{{"a/b", "A game", "PC"}};
    for (const std::string& said : texts) {
      f.app->scr = s;
      f.app->msg = said;
      f.draw();
      const auto lines = messageLines();
      ASSERT_FALSE(lines.empty()) << "screen " << s << ": " << said;
      EXPECT_EQ(lines.front().s.substr(0, 5), said.substr(0, 5)) << s;
      for (const drawCmd& line : lines) {
        const double x1 = line.x + f.app->width(line.s, 14, 0), y1 = line.y + lineHeight;
        EXPECT_GE(line.x, 36) << s;
        EXPECT_LE(x1, 864) << s << ": " << line.s;
        EXPECT_LE(y1, 580) << s;
        for (const drawCmd& b : f.below(drawCmd::Button)) {
          const bool apart = x1 <= b.x || b.x + b.w <= line.x || y1 <= b.y || b.y + b.h <= line.y;
          EXPECT_TRUE(apart) << "screen " << s << ": \"" << line.s << "\" covers " << b.s;
        }
      }
    }
  }
}

TEST_F(Message, GoesWhenTheUserMovesToAnotherScreen) {
  f.app->scr = scrDone;
  clickButton("Add shortcuts to the desktop");
  const std::string shortcuts = f.app->msg;
  ASSERT_FALSE(shortcuts.empty());
  f.click(450, 450);  // a click beside every button keeps it
  EXPECT_EQ(f.app->msg, shortcuts);

  clickButton("Rebuild");
  EXPECT_EQ(f.app->scr, scrStart);
  EXPECT_EQ(f.app->msg, "");
  EXPECT_TRUE(messageLines().empty());

  // A message said on the start screen stays there, and goes on to the choose screen no further.
  f.app->ui([this] {
    f.app->msg = "That folder has no GRELT.EXE. Pick the one the game is installed in.";
  });
  f.app->Update();
  EXPECT_FALSE(f.app->msg.empty());
  clickButton("Choose what to build");
  EXPECT_EQ(f.app->scr, scrChoose);
  EXPECT_EQ(f.app->msg, "");
}

TEST_F(Message, AnActionThatSaysSomethingForTheNewScreenKeepsIt) {
  // Cancel moves to the start screen with words of its own.
  f.app->scr = scrWork;
  f.app->msg = "Said on the work screen";
  clickButton("Cancel");
  EXPECT_EQ(f.app->scr, scrStart);
  EXPECT_EQ(f.app->msg, "Stopped. Build again to carry on: finished steps are kept.");

  // A build's end step moves on without a word: the old message goes.
  f.app->scr = scrWork;
  f.app->msg = "Said on the work screen";
  f.app->ui([this] { f.app->scr = scrFail; });
  f.app->Update();
  EXPECT_EQ(f.app->msg, "");
}

TEST_F(Message, AFailedOpenSaysWhereTheFolderOrTheLogIs) {
  // An opener that finds no handler, as xdg-open does with exit status 3.
  f.services->answerOpen(trellic::Error("xdg-open: exit status 3"));

  f.app->scr = scrDone;
  clickButton("Open the build folder");
  runQueuedSoon();
  EXPECT_EQ(f.app->msg, "Could not open " + f.app->repoDir() + ": xdg-open: exit status 3");
  EXPECT_FALSE(messageLines().empty());

  f.app->scr = scrFail;
  f.app->logPath = pathText(freshDir("logs") / "grelt-trellic-20250101-120000.log");
  clickButton("Open the log");
  runQueuedSoon();
  EXPECT_EQ(f.app->msg, "Could not open " + f.app->logPath + ": xdg-open: exit status 3");
  // Beside the fail screen's buttons the path is broken over lines, not shortened.
  std::string shown;
  for (const drawCmd& line : messageLines()) shown += line.s;
  std::erase(shown, ' ');
  EXPECT_EQ(shown, "Couldnotopen" + f.app->logPath + ":xdg-open:exitstatus3");
}

// The text and colour of the message line of the last Draw; "" when none is drawn.
std::pair<std::string, color> messageOf(const Frame& f) {
  for (const auto& op : f.ops) {
    if (op.k == drawCmd::Text && op.y >= 518 && op.size == 14 && op.font == 0) return {op.s, op.c};
  }
  return {};
}

TEST_F(Message, SuccessIsToldInTheGoodColourAndTroubleInTheWarningOne) {
  const std::string dir = f.app->repoDir();
  f.app->launchers = {joinPath(dir, "Grelt (trellic).sh"), joinPath(dir, "(trellic).sh")};
  f.app->scr = scrDone;
  struct row {
    std::function<void()> arrange;
    std::string press;
    std::string said;
    color tone;
  };
  const row rows[] = {
      {[] {}, "Play Grelt", "Started Grelt.", good},
      // A launcher whose button names nothing is named by its file.
      {[] {}, "Play ", "Started (trellic).sh.", good},
      {[this] { f.services->answerPlay(Error("no such file")); }, "Play Grelt",
       "Could not start it: no such file", warn},
      {[this] { f.services->answerShortcuts(shortcutPlaces{.menu = true, .desktop = true}); },
       "Add shortcuts to the desktop",
       "The shortcuts are in your applications menu and on the desktop.", good},
      // Without a desktop folder only the menu gets them, and the words say so.
      {[this] { f.services->answerShortcuts(shortcutPlaces{.menu = true, .desktop = false}); },
       "Add shortcuts to the desktop", "The shortcuts are in your applications menu.", good},
      {[this] { f.services->answerShortcuts(shortcutPlaces{.menu = false, .desktop = true}); },
       "Add shortcuts to the desktop", "The shortcuts are on your desktop.", good},
      {[this] { f.services->answerShortcuts(Error("disk full")); }, "Add shortcuts to the desktop",
       "Could not make the shortcuts: disk full", warn},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.said);
    f.services->answerPlay({});
    r.arrange();
    clickButton(r.press);
    EXPECT_EQ(f.app->msg, r.said);
    EXPECT_EQ(messageOf(f), std::make_pair(r.said, r.tone));
  }
  // A message of trouble set in place of a success takes the warning colour by itself.
  f.services->answerPlay({});
  clickButton("Play Grelt");
  f.app->msg = "The last build is still stopping. Try again in a moment.";
  f.draw();
  EXPECT_EQ(messageOf(f).second, warn);
}

TEST_F(Message, EnterAndEscapeTakeItAwayOnAScreenChangeAsAClickDoes) {
  for (const key k : {key::escape, key::enter}) {
    SCOPED_TRACE(static_cast<int>(k));
    f.app->scr = scrChoose;
    f.app->msg = "Said on the choose screen";
    f.draw();
    if (k == key::enter) {
      // The targets run: five cards, then Back.
      for (int i = 0; i < 6; ++i) f.press(key::tab);
    }
    f.press(k);
    EXPECT_EQ(f.app->scr, scrStart);
    EXPECT_EQ(f.app->msg, "");
  }
}

}  // namespace
