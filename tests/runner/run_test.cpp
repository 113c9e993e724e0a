// Whole builds with real parts: archives from a loopback code host, the setup on a real pseudo
// terminal, the frame loop's queue driven by Update, the logs on disk.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "app/app.h"
#include "base/stamps.h"
#include "platform/lock.h"
#include "runner/output.h"
#include "sample.h"
#include "support/sandbox.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;
using namespace trellic;
using namespace buildtest;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Tests compare the message line with this exact text after a cancel. The test that plays the part
// of cancel by hand assigns it as well, so both ways of stopping are held to the same words.
const std::string stoppedMsg = "Stopped. Build again to carry on: finished steps are kept.";

struct surfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// Each test gets a server, an app and a small tree of fresh folders of its own. Members are
// destroyed in reverse order, so the app goes before the server that its downloads talk to.
struct Run : ::testing::Test {
  testing_support::HttpServer srv;
  App app;
  fs::path root, game, buildDir;
  std::unique_ptr<cairo_surface_t, surfaceCloser> surface{
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580)};

  void SetUp() override {
    // The archive base has to point at the loopback server before a test calls build, or the
    // downloads would not go to `srv`.
    testing_support::setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
    testing_support::setEnv("TRELLIC_LAUNCHER", "1");  // as start-up sets it
    root = freshDir("root");
    game = freshDir("my game");
    buildDir = root / "demo";
    // The manifest below names this file as what a game folder must hold. A folder without it is
    // refused, which WithoutAValidGameFolderNothingStarts relies on.
    writeFile(game / "GRELT.EXE", "MZ");
    manifest& m = app.m;
    m.Title = "Grelt";
    m.Repo = "owner/demo";
    m.Game.Files = {"GRELT.EXE"};
    m.Sources = {{"owner/tools", "main", "tools"}};
    m.Setup["default"] = {"bash",   "setup.sh",  "--yes",    "--game-dir",
                          "{game}", "--targets", "{choices}"};
    m.Play = "Grelt (trellic).*";
    m.Choices = {{"pc", "This computer", ""}, {"3ds", "Nintendo 3DS", ""}};
    app.st.Root = root.string();
    app.st.Game = game.string();
    // Picked runs against the order of m.Choices on purpose. The setup is given the ids in the
    // manifest's order: {"3ds", "pc"} picked here becomes "pc,3ds" in place of {choices}.
    app.st.Picked = std::vector<std::string>{"3ds", "pc"};
    app.stPath = (freshDir("config") / "demo.json").string();
    ASSERT_TRUE(loadFonts(app));
  }
  void TearDown() override {
    // Leave no run behind: the server and the record go with this test.
    bool busy;
    {
      // The flag is copied out in a scope of its own so that the lock is gone before runToEnd,
      // which takes app.mu itself. Tests may therefore return with a build still going, as the one
      // about a build clicked while the last is stopping does.
      trellic::mutexLock lock(app.mu);
      busy = app.running;
    }
    if (busy) {
      app.cancel();
      runToEnd();
    }
  }

  // Serves both archives a full build needs. `body` is the part of setup.sh that differs between
  // tests. A test that wants one archive to misbehave calls this first and then srv.handle for
  // that path.
  void project(const std::string& body) {
    serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript(body)}});
    serveRepo(srv, "owner/tools", "main", {{"README", "tools\n"}});
  }
  // Runs the frame loop until the run's end step has run, with the window focused or not.
  void runToEnd(bool focused = true) {
    // A fatal assertion in here leaves just this helper, not the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE where going on would make no sense.
    auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
      // Fresh input for each frame, so a click or a close request left by the test does not act
      // again while the loop runs.
      app.in = input{};
      app.in.focused = focused;
      app.Update();
      {
        trellic::mutexLock lock(app.mu);
        // Both conditions count. A run that is no longer running may still have steps queued in
        // `later`, and these are carried out by Update, so the screen and the saved state are
        // settled once the queue is empty too.
        if (!app.running && app.later.empty()) return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the build did not end";
      std::this_thread::sleep_for(5ms);
    }
  }
  // One frame drawn headless: its commands.
  drawList draw() {
    app.Draw(surface.get());
    return app.cmds;
  }
  // Draws a new frame and returns the first button with exactly this label. A disabled button is
  // found too: callers that care look at its `on` flag.
  std::optional<drawCmd> button(const std::string& label) {
    for (const drawCmd& op : draw()) {
      if (op.k == drawCmd::Button && op.s == label) return op;
    }
    return std::nullopt;
  }
  // Draws a frame and clicks the middle of the button `label` in the next Update.
  void click(const std::string& label) {
    auto b = button(label);
    ASSERT_TRUE(b) << "no button " << label << " on screen " << app.scr;
    app.in = input{};
    // The middle is sure to lie inside the button: one at x 100 with width 80 is pressed at 140.
    // The input is cleared after the Update so that the press lasts for one frame.
    app.in.px = b->x + b->w / 2;
    app.in.py = b->y + b->h / 2;
    app.in.pressed = true;
    app.Update();
    app.in = input{};
  }
  std::vector<std::string> lines() {
    // The build adds lines while the test reads, so the list is copied under the lock and examined
    // afterwards without it.
    trellic::mutexLock lock(app.mu);
    return {app.lines.begin(), app.lines.end()};
  }
  bool hasLine(const std::string& l) {
    auto all = lines();
    return std::find(all.begin(), all.end(), l) != all.end();
  }
  std::string reason() {
    trellic::mutexLock lock(app.mu);
    return app.reason;
  }
  bool running() {
    trellic::mutexLock lock(app.mu);
    return app.running;
  }
};

TEST_F(Run, ASuccessfulBuildEndsOnTheDoneScreenWithBothLogs) {
  // The script covers what output can look like: colour codes inside a line, a counter that
  // rewrites its line, a step title with spaces around it, and a last line without a line feed.
  // The spaces are trimmed from stepText, and the unfinished last line still counts as a line.
  project(R"(
step 1 3 'Checking the tools'
printf 'plain \033[31mred\033[0m text\n'
counter
echo "launcher=$TRELLIC_LAUNCHER"
step 2 3 'Copying the game files'
launcher
step 3 3 '  Building the trellic  '
printf 'finished'
)");
  app.build();
  EXPECT_EQ(app.scr, scrWork);
  {
    trellic::mutexLock lock(app.mu);
    EXPECT_TRUE(app.running);
  }
  ASSERT_NO_FATAL_FAILURE(runToEnd());

  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(app.st.Built, commit);
  EXPECT_NE(readFile(app.stPath).find("\"built\": \"" + commit + "\""), std::string::npos);
  EXPECT_EQ(app.step, 3);
  EXPECT_EQ(app.steps, 3);
  EXPECT_EQ(app.stepText, "Building the trellic");
  EXPECT_TRUE(hasLine("plain red text"));
  EXPECT_TRUE(hasLine("100%     done"));
  EXPECT_TRUE(hasLine("launcher=1"));
  EXPECT_EQ(lines().back(), "finished");
  // The game folder is called "my game", so this also shows that a path with a space reaches the
  // setup as one argument and is not split.
  EXPECT_EQ(readFile(buildDir / "args.txt"),
            "--yes\n--game-dir\n" + game.string() + "\n--targets\npc,3ds\n");
  EXPECT_EQ(readFile(root / "tools" / "README"), "tools\n");

  ASSERT_FALSE(app.logPath.empty());
  EXPECT_EQ(fs::path(app.logPath).parent_path(), root / "logs");
  EXPECT_TRUE(std::regex_match(fs::path(app.logPath).filename().string(),
                               std::regex(R"(demo-\d{8}-\d{6}\.log)")));
  std::string log = readFile(app.logPath);
  std::string head = "trellic installer: owner/demo at " + commit + ", " + osName + "/" + archName +
                     "\ngame: " + game.string() + "\nbuilding in: " + buildDir.string() +
                     "\nDownloading owner/demo (" + commit + ")\n";
  // Comparing the first head.size() characters pins the header to the very start of the log and
  // fixes the order of its lines, up to the first download.
  EXPECT_EQ(log.substr(0, head.size()), head);
  // One line for each source once it is in place, with its size, files and time.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\nGot owner/demo \\([0-9.]+ (bytes|kB), 1 file\\) in \\d+s\n"
                      "Downloading owner/tools \\(main\\)\n"
                      "Got owner/tools \\(\\d+ bytes, 1 file\\) in \\d+s\n\n> ")))
      << log;
  EXPECT_NE(
      log.find("s\n\n> bash setup.sh --yes --game-dir " + game.string() + " --targets pc,3ds\n"),
      std::string::npos)
      << log;
  // The log keeps each state of the counter on a line of its own, although on a terminal they
  // overwrite one another.
  EXPECT_NE(log.find("\n 10%\n 50%\n100%     done\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(log, std::regex("\nfinished\n== exit code 0 after \\d+s\n$")))
      << log;
  // A successful run has an empty reason, which is why two spaces stand between the colon and the
  // bracket.
  EXPECT_EQ(lastNote(), "setup exit 0:  (its output: " + app.logPath + ")\n");
  EXPECT_FALSE(app.attention) << "the user saw it end";
}

// One way for a setup to fail, with the sentence the player should read. `name` becomes part of
// the test's name, so it may hold no spaces or punctuation.
struct failure {
  const char* name;
  const char* body;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `failure`. Without it a failing case would be reported as the raw bytes of three pointers.
void PrintTo(const failure& f, std::ostream* os) {
  *os << f.name;
}

class Failing : public Run, public ::testing::WithParamInterface<failure> {};

TEST_P(Failing, EndsOnTheFailScreenWithItsReason) {
  // Starts from an earlier successful build, to show that a failed one does not overwrite the
  // revision recorded as built.
  app.st.Built = "an older revision";
  project(GetParam().body);
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), GetParam().reason);
  EXPECT_EQ(app.st.Built, "an older revision");
  EXPECT_TRUE(app.launchers.empty());
}

// The cases fix the order in which a reason is chosen. Text after "Setup stopped:" comes first,
// from the last such line, wherever the marker stands in it; it is trimmed and gets a capital, so
// "   the disk is full.  " gives "The disk is full." Failing that, a nonzero exit code is named.
// Exit code 0 still counts as a failure when no launcher was left.
INSTANTIATE_TEST_SUITE_P(
    Setup, Failing,
    ::testing::Values(
        failure{"LaterStoppedLineWins",
                "echo 'Setup stopped: an earlier problem.'\n"
                "echo '  step 4 Setup stopped:   the disk is full.  '\necho bye\nexit 1",
                "The disk is full."},
        failure{"NoStoppedLine", "echo trouble\nexit 1", "The setup ended with exit code 1."},
        failure{"SuccessWithoutLauncher", "echo nothing to play\nexit 0",
                "The setup finished but left no launcher to play."},
        failure{"StoppedLineWithoutLauncher", "echo 'Setup stopped: no targets ticked'\nexit 0",
                "No targets ticked"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Run, WithoutAValidGameFolderNothingStarts) {
  project("launcher");
  // Two kinds of bad folder: none chosen at all, and one that exists but lacks the game's file. In
  // both the check comes before anything is saved, logged or requested, as the missing state file
  // and the request count of 0 show.
  for (std::string folder : {std::string(), freshDir("empty").string()}) {
    app.st.Game = folder;
    app.scr = scrStart;
    app.build();
    EXPECT_EQ(app.scr, scrStart);
    EXPECT_EQ(app.msg, "");
    EXPECT_FALSE(running());
    EXPECT_EQ(app.logPath, "");
  }
  EXPECT_FALSE(fs::exists(app.stPath));
  EXPECT_EQ(srv.requests(), 0);
}

TEST_F(Run, AMissingSecondSourceStopsBeforeTheSetup) {
  // Just the first archive is served, so the request for owner/tools is answered with 404 after
  // owner/demo has already been fetched.
  serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(),
            "Could not download owner/tools. Check the internet connection and try again.");
  EXPECT_TRUE(hasLine("downloading owner/tools: 404 Not Found"));
  EXPECT_FALSE(fs::exists(buildDir / "args.txt"));
  std::string log = readFile(app.logPath);
  // A run that fails in its downloads has no exit code from a setup, so the log closes with -1. A
  // run stopped by the player closes with -2 instead.
  EXPECT_NE(log.find("Downloading owner/tools (main)\ndownloading owner/tools: 404 Not Found\n\n"
                     "== exit code -1 after "),
            std::string::npos)
      << log;
}

TEST_F(Run, ASourceFolderOutsideTheRootIsRefused) {
  serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  serveRepo(srv, "owner/tools", "main", {{"README", "tools\n"}});
  // Joined to the root this would name a sibling of it, root/../escaped. The reason must speak of
  // the folder and not of the connection, since trying again would not help.
  app.m.Sources = {{"owner/tools", "main", "../escaped"}};
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(
      reason(),
      "Could not download owner/tools: its folder \"../escaped\" lies outside the build root.");
  EXPECT_TRUE(hasLine("../escaped: a folder outside the root"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(buildDir / "args.txt")) << "the setup never ran";
}

TEST_F(Run, ARelativeRootBuildsAsAnAbsoluteOneDoes) {
  project("launcher");
  const fs::path before = fs::current_path();
  // These three spellings all mean the current folder; "sub/.." needs `sub` to exist to be
  // resolved through the file system.
  for (const char* relative : {".", "./", "sub/.."}) {
    const fs::path here = freshDir("relative-root");
    fs::create_directories(here / "sub");
    fs::current_path(here);
    app.st.Root = relative;
    app.build();
    // Deliberately not wrapped in ASSERT_NO_FATAL_FAILURE: the current folder belongs to the whole
    // process, and returning here would leave it changed for the tests that follow.
    runToEnd();
    fs::current_path(before);
    EXPECT_EQ(app.scr, scrDone) << relative << ": " << reason();
    EXPECT_TRUE(fs::exists(here / "demo" / "args.txt")) << relative;
    EXPECT_EQ(readFile(here / "tools" / "README"), "tools\n") << relative;
  }
}

TEST_F(Run, ASetupThatCannotStart) {
  project("launcher");
  app.m.Setup["default"] = {"./no-such-setup", "--yes"};
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  std::string r = reason();
  EXPECT_TRUE(r.starts_with("Could not start the setup: ")) << r;
  EXPECT_NE(r.find("no-such-setup"), std::string::npos) << r;
  // The reason is a fixed opening plus the system's error, and the error alone is also a line of
  // the output. The command line is listed as well, so it is announced before the start is tried.
  EXPECT_TRUE(hasLine(r.substr(std::string("Could not start the setup: ").size())));
  EXPECT_TRUE(hasLine("> ./no-such-setup --yes"));
}

TEST_F(Run, AManifestWithoutASetupForThisSystemDownloadsNothing) {
  project("launcher");
  // Replacing the map drops the "default" entry, so no command is left for this system. The
  // request count below shows that the command is looked up before the first download.
  app.m.Setup = {{"windows", {"powershell", "setup.ps1"}}};
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), "This installer has no setup command for " + osName + ".");
  EXPECT_EQ(srv.requests(), 0);
}

TEST_F(Run, CancelDuringTheDownload) {
  project("launcher");
  // The project's archive trickles in until the client goes away.
  srv.handle(archivePath("owner/demo", commit),
             [this](const httplib::Request&, httplib::Response& res) {
               // The answer announces 1 MiB but sends 2 bytes each 20 ms, which would take 524288
               // writes or nearly three hours. The download therefore cannot finish before the
               // cancel.
               res.set_content_provider(1 << 20, "application/zip",
                                        [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          return sink.write("PK", 2) && srv.pause(20ms);
                                        });
             });
  app.build();
  // Cancelling before the request has arrived would test a run that had not begun its download, so
  // wait until the server has seen it.
  ASSERT_TRUE(eventually([&] { return srv.requests(archivePath("owner/demo", commit)) == 1; }));
  app.cancel();
  // Cancel changes the screen and the message at once, while the run is still winding down. The
  // same two checks after runToEnd show that the end step does not replace them with the fail
  // screen.
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  EXPECT_EQ(srv.requests(archivePath("owner/tools", "main")), 0);
  EXPECT_EQ(reason(), "Stopped by the player");
  EXPECT_TRUE(std::regex_search(
      readFile(app.logPath),
      std::regex("Downloading owner/demo \\(\\w+\\)\n\n== exit code -2 after \\d+s\n$")));
  EXPECT_EQ(lastNote(), "setup exit -2: Stopped by the player (its output: " + app.logPath + ")\n");
}

// A setup that starts two grandchildren, one of them in a subshell, and waits for them.
const char* waitingSetup = R"sh(
echo $$ > pids
sleep 300 & echo $! >> pids
( sleep 300 & echo $! >> pids; wait ) &
step 1 2 'Waiting'
while [ "$(wc -l < pids)" -lt 3 ]; do sleep 0.05; done
touch ready
wait
)sh";

TEST_F(Run, CancelWhileTheSetupRunsStopsItsWholeTree) {
  project(waitingSetup);
  app.build();
  // The script creates `ready` after its three process ids are written, so the file proves that
  // the whole tree is up and that `pids` can be read in full.
  ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
  std::vector<pid_t> pids = readPids(buildDir / "pids");
  ASSERT_EQ(pids.size(), 3u);
  for (pid_t p : pids) EXPECT_TRUE(alive(p)) << p;
  ASSERT_NO_FATAL_FAILURE(click("Cancel"));
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(reason(), "Stopped by the player");
  for (pid_t p : pids) EXPECT_TRUE(eventually([p] { return !alive(p); })) << p;
  // The first id in the file is the setup shell's own, and it is also the id of the process group,
  // so this asks whether anything is left in the group.
  EXPECT_FALSE(groupAlive(pids[0]));
  EXPECT_TRUE(
      std::regex_search(readFile(app.logPath), std::regex("\n== exit code -2 after \\d+s\n$")));
}

TEST_F(Run, ACancelBeforeTheProcessIsRegisteredIsSeenByTheBuildTask) {
  project(waitingSetup);
  const std::string command =
      "> bash setup.sh --yes --game-dir " + game.string() + " --targets pc,3ds";
  // Catch the moment between the command line's announcement and the registration of the
  // process, and hold the record there while the setup starts.
  bool caught = false;
  // The moment is short and the test may miss it, so it gets up to five runs to catch it.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    // A file left by an earlier attempt would make the wait for `ready` succeed before this run's
    // setup had started.
    fs::remove(buildDir / "ready");
    app.build();
    std::unique_lock lock(app.mu, std::defer_lock);
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      lock.lock();
      // A hit leaves the loop with the lock still held, while running out of time leaves it
      // unlocked. The owns_lock check after the loop tells the two apart.
      if (app.proc || std::find(app.lines.begin(), app.lines.end(), command) != app.lines.end())
        break;
      lock.unlock();
      std::this_thread::yield();
    }
    ASSERT_TRUE(lock.owns_lock());
    if (app.proc) {  // too late this time
      // cancel and runToEnd must not be called with the record locked, since runToEnd takes the
      // same mutex on this thread.
      lock.unlock();
      app.cancel();
      ASSERT_NO_FATAL_FAILURE(runToEnd());
      continue;
    }
    caught = true;
    // The build task cannot register the process while this thread holds app.mu, but the setup is
    // a process of its own and runs on. When `ready` appears, a full tree exists that the app has
    // no handle to yet.
    ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
    // What cancel does when it finds no process to stop.
    app.cancelled = true;
    app.scr = scrStart;
    app.msg = stoppedMsg;
    // Copied while the record is locked and called after it is released, so the build task can
    // take the mutex, register its process and then find `cancelled` set.
    auto stop = app.stop;
    lock.unlock();
    stop();
  }
  ASSERT_TRUE(caught);
  std::vector<pid_t> pids = readPids(buildDir / "pids");
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(reason(), "Stopped by the player");
  for (pid_t p : pids) EXPECT_TRUE(eventually([p] { return !alive(p); })) << p;
}

TEST_F(Run, ABuildClickedWhileTheLastIsStoppingOnlySaysSo) {
  project(waitingSetup);
  // The last run may, rarely, end between the two clicks; then the second click starts a new
  // run and the check is made again.
  bool seen = false;
  for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
    app.build();
    // Once the setup's step line is in, it prints nothing more until it is stopped.
    ASSERT_TRUE(eventually([&] {
      trellic::mutexLock lock(app.mu);
      return app.proc != nullptr && app.stepText == "Waiting";
    }));
    // Taken when the setup has gone quiet, so any difference afterwards would come from the second
    // click. A refused build must not clear the output of the run that is stopping.
    auto before = lines();
    app.cancel();
    app.build();
    seen = app.msg == "The last build is still stopping. Try again in a moment.";
    if (seen) {
      EXPECT_EQ(app.scr, scrStart);
      EXPECT_EQ(lines(), before);
    } else {
      // Here the second click did start a new run, and its setup waits for sleeps of 300 seconds.
      // It has to be cancelled or runToEnd would run out of patience.
      app.cancel();
    }
    ASSERT_NO_FATAL_FAILURE(runToEnd());
  }
  ASSERT_TRUE(seen);
  // The runs above left the file behind; without removing it the last wait would not prove that a
  // new setup got going.
  fs::remove(buildDir / "ready");
  app.build();
  EXPECT_EQ(app.msg, "");
  EXPECT_EQ(app.scr, scrWork);
  EXPECT_TRUE(running());
  ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
}

TEST_F(Run, AnUnwritableLogFolderLeavesTheBuildWithoutALog) {
  // An ordinary file of this name keeps the folder from being created. The build must go on
  // regardless, with an empty logPath and a note that names no output file.
  writeFile(root / "logs", "a file where the folder would be");
  project("echo 'Setup stopped: it broke'\nexit 3");
  app.build();
  EXPECT_EQ(app.logPath, "");
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), "It broke");
  EXPECT_EQ(app.logPath, "");
  EXPECT_EQ(lastNote(), "setup exit 3: It broke\n");
  auto openLog = button("Open the log");
  ASSERT_TRUE(openLog);
  // The button is still drawn but switched off, because there is no log to open.
  EXPECT_FALSE(openLog->on);
  // "Try again" starts the next run.
  ASSERT_NO_FATAL_FAILURE(click("Try again"));
  EXPECT_EQ(app.scr, scrWork);
  EXPECT_TRUE(running());
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
}

TEST_F(Run, ManyLinesKeepTheLast5000) {
  project("seq -f 'line %g' 1 20000\nprintf 'in progress'\nexit 1");
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  auto l = lines();
  ASSERT_EQ(l.size(), 5000u);
  EXPECT_EQ(l.front(), "line 15002");
  EXPECT_EQ(l[4998], "line 20000");
  EXPECT_EQ(l.back(), "in progress");
  std::string log = readFile(app.logPath);
  EXPECT_NE(log.find("\nline 1\nline 2\n"), std::string::npos);
  EXPECT_NE(log.find("\nline 20000\nin progress\n== exit code 1 after "), std::string::npos);
}

// The project's archive, served in two halves with a wait between them until `gate` opens
// (or the server closes).
struct Gated {
  // Must be filled before the build asks for the archive: the handler reads the size and the
  // contents when the request comes in.
  std::string bytes;
  // Set by the test's thread and polled by the server's, hence atomic.
  std::atomic<bool> gate{false};

  void serve(testing_support::HttpServer& srv) {
    srv.handle(archivePath("owner/demo", commit),
               [this, &srv](const httplib::Request&, httplib::Response& res) {
                 res.set_content_provider(
                     bytes.size(), "application/zip",
                     [this, &srv](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                       // The provider is called again with the offset reached so far. With 1001
                       // bytes the first call sends 500, and the next one waits for the gate and
                       // sends the other 501. Returning false while waiting breaks the answer off
                       // when the server closes.
                       if (offset == 0) return sink.write(bytes.data(), bytes.size() / 2);
                       while (!gate) {
                         if (!srv.pause(10ms)) return false;
                       }
                       return sink.write(bytes.data() + offset, bytes.size() - offset);
                     });
               });
  }
};

// The download's figures as the work screen sees them.
fetchFigures figures(App& app) {
  mutexLock lock(app.mu);
  return app.fetching;
}

TEST_F(Run, TheDownloadsFiguresReachTheStepLineWhileItRuns) {
  project("launcher");
  Gated demo;
  demo.bytes = repoArchive("owner/demo", commit,
                           {{"setup.sh", setupScript("launcher")}, {"notes.txt", "notes\n"}});
  demo.serve(srv);
  app.build();
  ASSERT_TRUE(eventually([&] { return figures(app).got > 0; })) << "no figures while it ran";
  const fetchFigures f = figures(app);
  EXPECT_EQ(f.repo, "owner/demo");
  EXPECT_EQ(f.n, 1);
  EXPECT_EQ(f.of, 2);
  // The server holds back the second half, so the count comes to rest at half the size and can be
  // compared exactly, while the total is known from the announced length.
  EXPECT_EQ(f.got, static_cast<std::int64_t>(demo.bytes.size() / 2));
  EXPECT_EQ(f.total, static_cast<std::int64_t>(demo.bytes.size()));
  bool shown = false;
  for (const drawCmd& op : draw()) {
    // The text is matched together with its height in the window, so the same words drawn
    // somewhere else would not pass for the step line.
    shown |= op.k == drawCmd::Text && op.y == 162 &&
             op.s.starts_with("Getting the trellic's source: owner/demo (1 of 2), ");
  }
  EXPECT_TRUE(shown);

  // The silence is told too, growing while the server waits.
  ASSERT_TRUE(eventually([&] { return figures(app).quiet >= 1s; }));

  demo.gate = true;
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(figures(app), fetchFigures{}) << "the figures go with the downloads";
  EXPECT_TRUE(std::regex_search(
      readFile(app.logPath),
      std::regex("\nGot owner/demo \\([0-9.]+ (bytes|kB), 2 files\\) in \\d+s\n")));
}

TEST_F(Run, AServerThatStopsSendingFailsTheBuildAfterTheStallLimit) {
  project("launcher");
  Gated demo;  // never opens
  demo.bytes = repoArchive("owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  demo.serve(srv);
  // Shortened so that the test takes about a second, and set before build so that the download
  // starts with it. The limit appears in the message as "1s".
  app.stallLimit = 1s;
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd(false));
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(),
            "Could not download owner/demo. Check the internet connection and try again.");
  EXPECT_TRUE(hasLine("downloading owner/demo: the server sent no data for 1s"));
  EXPECT_EQ(srv.requests(archivePath("owner/tools", "main")), 0);
  EXPECT_NE(readFile(app.logPath)
                .find("downloading owner/demo: the server sent no data for 1s\n"
                      "\n== exit code -1 after "),
            std::string::npos);
  // It ended while the window was in the background: the window asks for attention, once.
  EXPECT_TRUE(app.attention);
}

TEST_F(Run, CancelStillStopsAStalledDownload) {
  project("launcher");
  Gated demo;
  demo.bytes = repoArchive("owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  demo.serve(srv);
  app.build();
  // The limit is left alone here, and the wait makes sure that the download is really silent when
  // Cancel is clicked.
  ASSERT_TRUE(eventually([&] { return figures(app).quiet >= 1s; }));
  ASSERT_NO_FATAL_FAILURE(click("Cancel"));
  EXPECT_EQ(app.scr, scrStart);
  ASSERT_NO_FATAL_FAILURE(runToEnd(false));
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(reason(), "Stopped by the player");
  EXPECT_FALSE(app.attention) << "a stop by the user is no news to the user";
}

TEST_F(Run, TheSetupsSilenceIsMeasuredFromItsLastOutput) {
  project("echo first\ntouch ready\nsleep 300");
  app.build();
  {
    mutexLock lock(app.mu);
    EXPECT_FALSE(app.lastOutput) << "no setup runs while the sources download";
  }
  // Both are needed: the file shows that the script has passed its echo, and the line shows that
  // the app has read that output.
  ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready") && hasLine("first"); }));
  std::optional<std::chrono::steady_clock::time_point> printed;
  {
    mutexLock lock(app.mu);
    printed = app.lastOutput;
  }
  ASSERT_TRUE(printed);
  // Quiet from here on: the mark stays where the last output left it.
  std::this_thread::sleep_for(300ms);
  {
    mutexLock lock(app.mu);
    EXPECT_EQ(app.lastOutput, printed);
  }
  app.cancel();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
}

TEST_F(Run, ABuildThatEndsUnseenAsksForAttentionOnce) {
  project("launcher");
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd(false));
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_TRUE(app.attention);
}

// ---- a hostile world ------------------------------------------------------------------------

// The temporary archives in the test's temporary folder.
std::vector<fs::path> tempArchives() {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(testing_support::sandboxRoot() / "tmp")) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("trellic-") && n.ends_with(".zip")) found.push_back(e.path());
  }
  return found;
}

std::uintmax_t sizeOf(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  // A missing file counts as empty. On an error file_size gives the largest possible number, which
  // would make a wait for "at least 1 MiB" succeed before the file existed.
  return ec ? 0 : n;
}

// A disk or an archive that the launcher refuses is no matter of the internet connection: the
// reason says what went wrong.
TEST_F(Run, AnArchiveThatCannotBeUnpackedIsNotBlamedOnTheConnection) {
  project("launcher");
  const std::string one = testing_support::zipBytes(
      {testing_support::zipItem::file("tools-main/a00", std::string(1 << 20, 'z'))});
  const std::string shared = testing_support::sharedDataZip(one, 50);
  srv.handle(archivePath("owner/tools", "main"),
             [shared](const httplib::Request&, httplib::Response& res) {
               res.set_content(shared, "application/zip");
             });
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), "Could not unpack owner/tools: the archive's entries overlap");
  EXPECT_TRUE(hasLine("the archive's entries overlap"));
  EXPECT_FALSE(fs::exists(root / "tools"));
}

// Cancel stops an unpack as promptly as a download: the entry being written stops growing far
// short of its size.
TEST_F(Run, CancelStopsAnUnpack) {
  project("launcher");
  const fs::path big = freshDir("big") / "big.zip";
  // 512 MiB of zeros shrink to a small archive, so the download is short and the time goes into
  // the unpacking, where the cancel is meant to fall.
  constexpr std::uint64_t size = 512ull << 20;
  testing_support::makeZerosZip(big, "tools-main/big.bin", size);
  const std::string bytes = readFile(big);
  srv.handle(archivePath("owner/tools", "main"),
             [bytes](const httplib::Request&, httplib::Response& res) {
               res.set_content(bytes, "application/zip");
             });
  app.build();
  const fs::path out = root / "tools" / "big.bin";
  // Also ends when the run is over, so a build that fails early is reported by the checks below
  // instead of using up the whole wait.
  ASSERT_TRUE(eventually([&] { return sizeOf(out) >= (1u << 20) || !running(); }));
  app.cancel();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(reason(), "Stopped by the player");
  const std::uintmax_t written = sizeOf(out);
  EXPECT_LT(written, size);
  // A second look after a pause: an equal size means that nothing is still writing to the file in
  // the background.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sizeOf(out), written);
  EXPECT_TRUE(tempArchives().empty());
}

// Cancel on Linux stops processes that left the setup's process group or session too.
TEST_F(Run, CancelStopsProcessesThatLeftTheGroup) {
  // Four ways out of the group: setsid directly, setsid from a subshell that then exits, job
  // control giving a background job its own group, and setpgrp before an exec. Signalling the
  // setup's group would reach none of them.
  project(R"sh(
setsid sleep 311 & echo $! > pids
( setsid sleep 312 & echo $! >> pids )
set -m; sleep 313 & echo $! >> pids; set +m
perl -e 'setpgrp(0, 0); exec "sleep", "314"' & echo $! >> pids
step 1 2 'Waiting'
while [ "$(wc -l < pids)" -lt 4 ]; do sleep 0.05; done
touch ready
wait
)sh");
  app.build();
  ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
  std::vector<pid_t> pids = readPids(buildDir / "pids");
  ASSERT_EQ(pids.size(), 4u);
  for (pid_t p : pids) EXPECT_TRUE(alive(p)) << p;
  ASSERT_NO_FATAL_FAILURE(click("Cancel"));
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(reason(), "Stopped by the player");
  for (pid_t p : pids) {
    EXPECT_TRUE(eventually([p] { return !alive(p); })) << p;
    // Cleans up after a failed check, so that a surviving sleep does not outlast the test by
    // minutes.
    if (alive(p)) ::kill(p, SIGKILL);
  }
}

// Closing the window during a download stops it, and its temporary archive goes with it.
TEST_F(Run, ClosingTheWindowDuringADownloadLeavesNoTemporaryArchive) {
  project("launcher");
  srv.handle(archivePath("owner/demo", commit),
             [this](const httplib::Request&, httplib::Response& res) {
               res.set_chunked_content_provider("application/zip",
                                                [this](std::size_t, httplib::DataSink& sink) {
                                                  return sink.write("PK", 2) && srv.pause(20ms);
                                                });
             });
  app.build();
  ASSERT_TRUE(eventually([&] { return !tempArchives().empty(); }));
  app.in = input{};
  app.in.closeRequested = true;
  // The first close only asks; the second one stops the build.
  EXPECT_EQ(app.Update(), loop::running);
  // The close request is still set from the frame before, so this Update counts as the second one.
  EXPECT_EQ(app.Update(), loop::terminate);
  // The frame loop has been told to end, so the test waits for the run itself instead of driving
  // more frames.
  EXPECT_TRUE(app.awaitRunEnd(patience));
  EXPECT_TRUE(tempArchives().empty());
  EXPECT_TRUE(
      std::regex_search(readFile(app.logPath), std::regex("\n== exit code -2 after \\d+s\n$")));
  app.in = input{};
}

// Another launcher building in a folder: a process group of its own that holds the folder's
// lock until `end`.
class otherLauncher {
 public:
  explicit otherLauncher(const fs::path& lock) : lock_(lock) {
    fs::create_directories(lock.parent_path());
    const std::string held = (freshDir("held") / "held").string();
    std::vector<std::string> words{"flock", lock.string(), "sh", "-c",
                                   "touch '" + held + "'; sleep 300"};
    // The argument list is built before the fork because the server's threads are running: the
    // child may not allocate memory between fork and exec. The pointers refer into `words`, which
    // must stay unchanged until then.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    EXPECT_GT(pid_, 0);
    // flock runs the command once it has the lock, and the command's first act is to create this
    // file. When it exists the lock is taken.
    EXPECT_TRUE(eventually([&] { return fs::exists(held); }));
  }
  ~otherLauncher() { end(); }
  otherLauncher(const otherLauncher&) = delete;
  otherLauncher& operator=(const otherLauncher&) = delete;

  void end() {
    // Makes a second call harmless, as when a test ends the launcher early and the destructor
    // follows. It also keeps a failed fork's -1 away from kill, where the negated id would mean
    // another process.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
    // The lock goes with the last process that held it.
    EXPECT_TRUE(eventually([&] {
      // Killing the group does not free the lock at the same instant, so it is tried until it can
      // be had. The probe goes out of scope with each try, leaving the lock free for the build
      // that follows.
      auto probe = fileLock::take(lock_.string());
      return probe && probe->held();
    }));
  }

 private:
  fs::path lock_;
  pid_t pid_ = 0;
};

// One build per build folder: a second launcher is told so and starts nothing, and builds
// again once the first has finished.
TEST_F(Run, ASecondLauncherBuildingTheSameFolderIsTurnedAway) {
  project("launcher");
  otherLauncher other(root / "logs" / "demo.lock");
  // Set to a screen that build would otherwise leave, to show that being turned away keeps the
  // player where they were.
  app.scr = scrChoose;
  app.build();
  EXPECT_EQ(app.msg, "Another launcher is building in this folder.");
  EXPECT_EQ(app.scr, scrChoose);
  EXPECT_FALSE(running());
  EXPECT_EQ(srv.requests(), 0);
  EXPECT_FALSE(fs::exists(app.stPath)) << "nothing is saved either";
  EXPECT_EQ(app.logPath, "");

  other.end();
  app.build();
  EXPECT_EQ(app.msg, "");
  EXPECT_EQ(app.scr, scrWork);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrDone);
}

// The build of another launcher in the folder has an open log too: while its lock is held, the
// message line says so instead of calling that build interrupted.
TEST_F(Run, TheOpenLogOfAnotherLaunchersBuildIsNoInterruptedBuild) {
  // A log without a closing "== exit code" line is what an unfinished build leaves behind, and
  // equally what a running one looks like. The lock decides between the two.
  writeFile(root / "logs" / "demo-20250306-101500.log", "header\nDownloading owner/demo (abc)\n");
  otherLauncher other(root / "logs" / "demo.lock");
  app.noticeUnfinishedBuild();
  EXPECT_EQ(app.msg, "Another launcher is building in this folder.");

  other.end();
  // Cleared so that the second message has to come from the second call.
  app.msg.clear();
  app.noticeUnfinishedBuild();
  EXPECT_EQ(app.msg,
            "The last build did not finish. Build again to carry on: finished steps are kept.");
}

// A huge line after the marker becomes a reason of one sentence's length; the build log keeps
// the whole line.
TEST_F(Run, AHugeStoppedLineGivesAShortReason) {
  project(
      "printf 'Setup stopped: the disk '\nhead -c 5000000 /dev/zero | tr '\\0' w\n"
      "echo\nexit 1");
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  const std::string r = reason();
  // The reason is cut after 1000 characters and an ellipsis is added: "The disk " takes 9 of them,
  // which leaves room for 991 of the five million letters.
  EXPECT_EQ(r, "The disk " + std::string(991, 'w') + "\u2026");
  EXPECT_NE(
      readFile(app.logPath).find("Setup stopped: the disk " + std::string(5000000, 'w') + "\n"),
      std::string::npos);
  EXPECT_LT(lastNote().size(), 2000u);
}

// Whether `s` holds a control that acts on a terminal: below 0x20 other than tab and line feed,
// or DEL.
bool hasStrayControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // The cast matters where char is signed: the bytes of UTF-8 text such as the ellipsis would be
    // negative there and count as below 0x20.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7f;
  });
}

// A window title longer than the Cleaner holds back, cut between two writes, passes the cleaning
// as text; neither it nor any other control reaches the build log, the launcher log or the fail
// screen, also when the "Setup stopped:" line carries it.
TEST_F(Run, NoControlReachesTheLogsOrTheScreen) {
  project(
      "printf 'Setup stopped: the disk is full\\033]0;%0300d' 0; sleep 0.5\n"
      "printf '\\007\\n'\n"
      "printf 'bell\\007 back\\b del\\177 nul\\000 tab\\tend\\n'\nexit 1");
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  const std::string r = reason();
  // Just the escape character is dropped. The rest of the unfinished title, "]0;" and its zeros,
  // stays behind as ordinary text.
  EXPECT_TRUE(r.starts_with("The disk is full]0;000")) << r;
  EXPECT_FALSE(hasStrayControl(r));
  // On the screen a tab becomes four spaces, while the log, checked below, keeps the tab itself.
  EXPECT_TRUE(hasLine("bell back del nul tab    end"));
  for (const std::string& l : lines()) EXPECT_FALSE(hasStrayControl(l)) << l;
  const std::string log = readFile(app.logPath);
  EXPECT_NE(log.find("bell back del nul tab\tend\n"), std::string::npos) << log;
  EXPECT_FALSE(hasStrayControl(log));
  EXPECT_FALSE(hasStrayControl(lastNote())) << lastNote();
  for (const drawCmd& op : draw()) EXPECT_FALSE(hasStrayControl(op.s)) << op.s;
}

// Two runs that start in the same second keep a log each.
TEST(BuildLogs, RunsOfTheSameSecondKeepALogEach) {
  const fs::path dir = freshDir("logs");
  const std::time_t t = 1741185012;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    auto made = createBuildLog(dir.string(), "demo", t);
    ASSERT_TRUE(made) << made.error().text();
    // Each file gets its own text, so the readback at the end shows that no later run wrote into
    // or emptied an earlier log.
    writeLog(made->file.get(), "run " + std::to_string(i) + "\n");
    paths.push_back(made->path);
  }
  const std::string first = logName("demo", t);
  // Drops the four characters of ".log", because the number goes between the name and its ending:
  // the second log of a second ends in "-2.log", the third in "-3.log".
  const std::string stem = first.substr(0, first.size() - 4);
  EXPECT_EQ(paths,
            (std::vector<std::string>{(dir / first).string(), (dir / (stem + "-2.log")).string(),
                                      (dir / (stem + "-3.log")).string()}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(readFile(paths[i]), "run " + std::to_string(i) + "\n");

  // Anything but a taken name is an error of its own.
  auto missing = createBuildLog((dir / "no" / "such").string(), "demo", t);
  EXPECT_FALSE(missing);
}

}  // namespace
