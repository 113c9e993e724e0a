// The command line of the setup and the judging of a run's end, without a running build.
#include <gtest/gtest.h>

#include "app/app.h"
#include "base/stamps.h"
#include "platform/fatal.h"
#include "runner/output.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using strings = std::vector<std::string>;

namespace {

manifest twoChoices() {
  manifest m;
  m.Repo = "owner/demo";
  // The placeholders stand both as whole arguments and twice inside one, so the tests cover
  // replacing within a longer text as well.
  m.Setup["default"] = {"bash",      "setup.sh",  "--game-dir",      "{game}",
                        "--targets", "{choices}", "{game}/{choices}"};
  m.Choices = {{"pc", "This computer", ""}, {"3ds", "Nintendo 3DS", ""}};
  return m;
}

TEST(SetupCommand, FillsTheGameFolderAndTheTickedChoicesInManifestOrder) {
  App app;
  app.m = twoChoices();
  app.st.Game = "/games/My Grelt";
  // Out of order, with a duplicate and an id the manifest lacks: the expected "pc,3ds" shows that
  // the manifest's order decides, each choice appears once and "gone" is dropped.
  app.st.Picked = strings{"3ds", "pc", "3ds", "gone"};
  EXPECT_EQ(app.setupCommand(), (strings{"bash", "setup.sh", "--game-dir", "/games/My Grelt",
                                         "--targets", "pc,3ds", "/games/My Grelt/pc,3ds"}));
  // The manifest itself keeps its placeholders.
  EXPECT_EQ(app.m.Setup["default"][3], "{game}");
}

// Index 5 is the argument made from "{choices}". It must stay in place as an empty string, or the
// arguments after it would move up by one. The first check leaves `Picked` unset, the second gives
// it an empty list.
TEST(SetupCommand, NothingTickedGivesAnEmptyArgument) {
  App app;
  app.m = twoChoices();
  app.st.Game = "/g";
  EXPECT_EQ(app.setupCommand()[5], "");
  app.st.Picked = strings{};
  EXPECT_EQ(app.setupCommand()[5], "");
}

// With both entries present the one under `osName` wins over "default". After the clear only a
// foreign system's entry is left, and the result is an empty command, not that entry.
TEST(SetupCommand, PrefersThisSystemsEntryAndIsEmptyWithoutOne) {
  App app;
  app.m = twoChoices();
  app.m.Setup[osName] = {"sh", "{game}"};
  app.st.Game = "/g";
  EXPECT_EQ(app.setupCommand(), (strings{"sh", "/g"}));
  app.m.Setup.clear();
  app.m.Setup["windows-only"] = {"x"};
  EXPECT_TRUE(app.setupCommand().empty());
}

// A record in the state `finish` meets at the end of a run.
struct Finish : ::testing::Test {
  App app;
  fs::path root;
  fs::path logFilePath;
  bool stopped = false;

  void SetUp() override {
    root = freshDir("finish");
    app.m.Repo = "owner/demo";
    app.m.Play = "Grelt (trellic).*";
    app.st.Root = root.string();
    app.stPath = (root / "state.json").string();
    app.running = true;
    // A start 75 seconds back is what makes the log's closing line read "1m15s"; the reason table
    // compares that text exactly.
    app.start = std::chrono::system_clock::now() - std::chrono::seconds(75);
    // Stands in for the real stop action, so a test can tell that it was called without a process
    // to end.
    app.stop = [this] { stopped = true; };
    app.scr = scrWork;
  }
  // Gives up ownership of the file: the bare handle goes to `finish`, and the tests read the
  // file's text straight afterwards. `app.logPath` is set as well, because the note in the
  // launcher's log names this file.
  std::FILE* openLog() {
    logFilePath = root / "logs" / "demo.log";
    fs::create_directories(logFilePath.parent_path());
    auto log = createLog(logFilePath.string());
    EXPECT_TRUE(log);
    app.logPath = logFilePath.string();
    return log->release();
  }
  // Does the work `finish` and `cancel` leave in `app.later`. A test checks the screen before this
  // call to see the state in between, and after it to see the outcome.
  void runQueued() {
    std::vector<std::function<void()>> q;
    {
      trellic::mutexLock lock(app.mu);
      // The queue is emptied under the lock but run outside it, so a queued function may take
      // `app.mu` itself. Whatever it queues anew waits for the next call.
      q.swap(app.later);
    }
    for (auto& fn : q) fn();
  }
  std::string lastNote() {
    // `logPath()` is the launcher's own log, not `app.logPath`, which holds the setup's output.
    // The search starts before the final line feed, and the text up to the entry's first blank is
    // cut off.
    std::string all = readFile(logPath());
    std::size_t end = all.size() - 1;
    std::size_t from = all.rfind('\n', end - 1);
    std::string entry = all.substr(from == std::string::npos ? 0 : from + 1);
    return entry.substr(entry.find(' ') + 1);
  }
};

// The third line beats the first because it comes later. Within it the first marker counts, even
// after the leading "x ", so the second "Setup stopped:" stays in the reason. With a null log the
// note carries no "(its output: ...)" part.
TEST_F(Finish, TheLaterOfTwoStoppedLinesIsTheReasonTrimmedAndCapitalised) {
  app.lines = {"Setup stopped: first reason.", "noise",
               "x Setup stopped:   the disk is full. Setup stopped: again  ", ""};
  app.finish(1, nullptr);
  EXPECT_EQ(app.reason, "The disk is full. Setup stopped: again");
  EXPECT_FALSE(app.running);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(lastNote(), "setup exit 1: The disk is full. Setup stopped: again\n");
  runQueued();
  EXPECT_EQ(app.scr, scrFail);
}

// Each row gives an exit code and what was known before, then the expected reason, verdict and
// screen. 4294967295 must not turn into -1, so the code stays 64 bits wide. Exit code 0 without a
// launcher still leads to the fail screen. A reason set earlier wins over a "Setup stopped:" line,
// and a cancel overrides both code and reason with -2. The cancelled rows stay on `scrWork`
// because only the flag is set here, without a call to `cancel`.
TEST_F(Finish, ReasonTable) {
  struct row {
    std::int64_t code;
    strings lines;
    std::string reasonBefore;
    bool cancelled;
    std::string reason;
    std::int64_t verdict;
    screen next;
  };
  const row rows[] = {
      {1, {"no marker", ""}, "", false, "The setup ended with exit code 1.", 1, scrFail},
      {4294967295,
       {""},
       "",
       false,
       "The setup ended with exit code 4294967295.",
       4294967295,
       scrFail},
      {0, {"all good", ""}, "", false, "", 0, scrFail},
      {0,
       {"Setup stopped: no launcher was made", ""},
       "",
       false,
       "No launcher was made",
       0,
       scrFail},
      {-1,
       {"Setup stopped: ignored"},
       "Could not start the setup: x",
       false,
       "Could not start the setup: x",
       -1,
       scrFail},
      {0, {""}, "", true, "Stopped by the player", -2, scrWork},
      {-1, {""}, "Could not download a/b.", true, "Stopped by the player", -2, scrWork},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.reason);
    // Starts each row with a new folder, start time and screen. It does not touch `lines`,
    // `reason` or `cancelled`, so the row sets those itself.
    SetUp();
    app.lines.assign(r.lines.begin(), r.lines.end());
    app.reason = r.reasonBefore;
    app.cancelled = r.cancelled;
    app.finish(r.code, openLog());
    EXPECT_EQ(app.reason, r.reason);
    // The log gets the verdict, not the raw code: a cancelled run that exited with 0 is written as
    // -2.
    EXPECT_EQ(readFile(logFilePath),
              "\n== exit code " + std::to_string(r.verdict) + " after 1m15s\n");
    EXPECT_EQ(lastNote(), "setup exit " + std::to_string(r.verdict) + ": " + r.reason +
                              " (its output: " + logFilePath.string() + ")\n");
    runQueued();
    EXPECT_EQ(app.scr, r.next);
    EXPECT_EQ(app.st.Built, "");
  }
}

TEST_F(Finish, SuccessWithALauncherRecordsTheBuiltRevision) {
  // The folder is the repository part of "owner/demo", and the file name fits the `Play` pattern;
  // both are needed for the launcher to be found.
  testing_support::writeFile(root / "demo" / "Grelt (trellic).sh", "#!/bin/sh\n");
  app.lines = {"done", ""};
  app.finish(0, openLog());
  EXPECT_EQ(app.reason, "");
  EXPECT_EQ(app.scr, scrWork);  // the end step has not run yet
  runQueued();
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(app.st.Built, commit);
  // The revision must be in the state file too, not just in memory, to outlast this run of the
  // launcher.
  EXPECT_NE(readFile(app.stPath).find(commit), std::string::npos);
  EXPECT_EQ(app.launchers.size(), 1u);
}

// The cancel comes first and the exit code 0 afterwards. The verdict is still -2 and `Built` stays
// empty, although a launcher exists and the done screen is shown.
TEST_F(Finish, ACancelAfterASuccessfulExitStillCountsAsAStop) {
  testing_support::writeFile(root / "demo" / "Grelt (trellic).sh", "#!/bin/sh\n");
  app.cancel();
  // The launcher is there to play, so the cancel leads to the done screen.
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(app.msg, "Stopped. Build again to carry on: finished steps are kept.");
  EXPECT_TRUE(stopped);
  app.finish(0, nullptr);
  EXPECT_EQ(lastNote(), "setup exit -2: Stopped by the player\n");
  runQueued();
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(app.st.Built, "");
}

TEST_F(Finish, ACancelledRebuildLeadsToTheDoneScreenOnlyWhileLaunchersAreThere) {
  for (bool earlierBuild : {false, true}) {
    SCOPED_TRACE(earlierBuild);
    fs::remove_all(root / "demo");
    if (earlierBuild) testing_support::writeFile(root / "demo" / "Grelt (trellic).sh", "");
    // Both passes share one fixture, so the list and the screen are put back by hand. Starting
    // from an empty list also shows that `cancel` looks in the folder itself: one launcher is
    // found only in the second pass.
    app.launchers.clear();
    app.scr = scrWork;
    app.cancel();
    EXPECT_EQ(app.scr, earlierBuild ? scrDone : scrStart);
    EXPECT_EQ(app.launchers.size(), earlierBuild ? 1u : 0u);
  }
}

}  // namespace
