// Whole builds with real parts: archives from a loopback code host, the setup on a real pseudo
// terminal, the frame loop's queue driven by Update, the logs on disk.
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <thread>

#include "core/app.h"
#include "core/stamps.h"
#include "sample.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using namespace buildtest;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// app.msg holds this text as soon as a cancel is made; the run itself ends with a different one,
// "Stopped by the player", as its reason.
const std::string stoppedMsg = "Stopped. Build again to carry on: finished steps are kept.";

// Cairo surfaces are reference counted and are given back with cairo_surface_destroy, so the
// unique_ptr needs this deleter in place of delete.
struct surfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// The App is filled in by hand with a manifest for `owner/demo` and one further source,
// `owner/tools`. Members are destroyed in reverse order, so the server outlives the app that
// downloads from it. The usual order in a test is to serve the archives, call build(), then
// runToEnd(), which drives Update from the test's own thread.
struct Run : ::testing::Test {
  testing_support::HttpServer srv;
  App app;
  fs::path root, game, buildDir;
  std::unique_ptr<cairo_surface_t, surfaceCloser> surface{
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580)};

  void SetUp() override {
    testing_support::setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
    testing_support::setEnv("TRELLIC_LAUNCHER", "1");  // as start-up sets it
    root = freshDir("root");
    game = freshDir("my game");
    // The last part of `owner/demo` names the folder under the root, so whatever the setup writes
    // turns up in root/demo.
    buildDir = root / "demo";
    // The name matches Game.Files below, which is what makes this folder count as the game's; with
    // a folder that lacks it, build() starts nothing.
    writeFile(game / "GRELT.EXE", "MZ");
    manifest& m = app.m;
    m.Title = "Grelt";
    m.Repo = "owner/demo";
    m.Game.Files = {"GRELT.EXE"};
    m.Sources = {{"owner/tools", "main", "tools"}};
    // A placeholder fills its argument without splitting it, so the space in "my game" does not
    // break the path in two.
    m.Setup["default"] = {"bash", "setup.sh", "--yes", "--game-dir", "{game}", "--targets", "{choices}"};
    m.Play = "Grelt (trellic).*";
    m.Choices = {{"pc", "This computer", ""}, {"3ds", "Nintendo 3DS", ""}};
    app.st.Root = root.string();
    app.st.Game = game.string();
    // This is the reverse of the order in m.Choices, yet the setup is expected to receive
    // `pc,3ds`: the manifest's order decides, not the order of picking.
    app.st.Picked = std::vector<std::string>{"3ds", "pc"};
    app.stPath = (freshDir("config") / "demo.json").string();
    ASSERT_TRUE(loadFonts(app));
  }
  void TearDown() override {
    // Leave no run behind: the server and the record go with this test.
    bool busy;
    {
      // The flag is copied out and the lock dropped again, because runToEnd takes app.mu itself
      // and would block on it.
      std::lock_guard lock(app.mu);
      busy = app.running;
    }
    if (busy) {
      app.cancel();
      runToEnd();
    }
  }

  // Serves both archives a build asks for, the project at `commit` and the tools at `main`. `body`
  // is the part of setup.sh that differs from test to test.
  void project(const std::string& body) {
    serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript(body)}});
    serveRepo(srv, "owner/tools", "main", {{"README", "tools\n"}});
  }
  // Runs the frame loop until the run's end step has run.
  void runToEnd() {
    auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
      app.in = input{};
      app.Update();
      {
        std::lock_guard lock(app.mu);
        // A cleared `running` is not enough: steps still waiting in `later` change the screen and
        // the state, so both are read under one lock and the queue must be empty too.
        if (!app.running && app.later.empty()) return;
      }
      // A failed ASSERT leaves only this helper, not the test, which is why callers wrap the call
      // in ASSERT_NO_FATAL_FAILURE.
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the build did not end";
      std::this_thread::sleep_for(5ms);
    }
  }
  // One frame drawn headless, with the kit's calls recorded.
  std::vector<drawOp> draw() {
    std::vector<drawOp> ops;
    app.rec = &ops;
    app.Draw(surface.get());
    // `ops` is a local, so a pointer left in app.rec would dangle once this returns.
    app.rec = nullptr;
    return ops;
  }
  // Draws a fresh frame and looks for an exact label, so the answer fits the screen as it is now;
  // nullopt means that no such button was drawn.
  std::optional<drawOp> button(const std::string& label) {
    for (const drawOp& op : draw()) {
      if (op.k == drawOp::Button && op.s == label) return op;
    }
    return std::nullopt;
  }
  // Draws a frame and clicks the middle of the button `label` in the next Update.
  void click(const std::string& label) {
    auto b = button(label);
    ASSERT_TRUE(b) << "no button " << label << " on screen " << app.scr;
    app.in = input{};
    app.in.px = b->x + b->w / 2;
    app.in.py = b->y + b->h / 2;
    app.in.pressed = true;
    app.Update();
    // Clears the press, so that one click is not seen again by the next Update.
    app.in = input{};
  }
  std::vector<std::string> lines() {
    // The lines are copied under the lock, since a run may add to app.lines while the test reads
    // them.
    std::lock_guard lock(app.mu);
    return {app.lines.begin(), app.lines.end()};
  }
  bool hasLine(const std::string& l) {
    auto all = lines();
    return std::find(all.begin(), all.end(), l) != all.end();
  }
  std::string reason() {
    std::lock_guard lock(app.mu);
    return app.reason;
  }
  bool running() {
    std::lock_guard lock(app.mu);
    return app.running;
  }
};

TEST_F(Run, ASuccessfulBuildEndsOnTheDoneScreenWithBothLogs) {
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
    std::lock_guard lock(app.mu);
    EXPECT_TRUE(app.running);
  }
  ASSERT_NO_FATAL_FAILURE(runToEnd());

  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(reason(), "");
  EXPECT_EQ(app.st.Built, commit);
  // The new revision must reach the state file as well as memory, or it would be forgotten at the
  // next start.
  EXPECT_NE(readFile(app.stPath).find("\"built\": \"" + commit + "\""), std::string::npos);
  EXPECT_EQ(app.step, 3);
  EXPECT_EQ(app.steps, 3);
  // The setup's step text has two spaces on either side; they are trimmed away.
  EXPECT_EQ(app.stepText, "Building the trellic");
  EXPECT_TRUE(hasLine("plain red text"));
  EXPECT_TRUE(hasLine("100%     done"));
  EXPECT_TRUE(hasLine("launcher=1"));
  // The setup prints "finished" without a newline, so output left over when the process ends must
  // still become a line.
  EXPECT_EQ(lines().back(), "finished");
  // args.txt holds one argument to a line, which shows that the game path with its space arrived
  // whole.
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
                     "\nDownloading owner/demo (" + commit + ")\nDownloading owner/tools (main)\n" +
                     "\n> bash setup.sh --yes --game-dir " + game.string() + " --targets pc,3ds\n";
  // The beginning of the log is compared as exact text: header, one line for each download, then
  // the command with its placeholders filled in and the game path unquoted.
  EXPECT_EQ(log.substr(0, head.size()), head);
  // In the log each state of the counter stands on a line of its own, 10%, 50% and then 100%.
  EXPECT_NE(log.find("\n 10%\n 50%\n100%     done\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(log, std::regex("\nfinished\n== exit code 0 after \\d+s\n$")))
      << log;
  // The two spaces after the colon enclose the reason, which is empty after a success.
  EXPECT_EQ(lastNote(), "setup exit 0:  (its output: " + app.logPath + ")\n");
}

struct failure {
  const char* name;
  const char* body;
  const char* reason;
};

// GoogleTest finds this overload by argument lookup and prints the case's name; otherwise it would
// print the struct's raw bytes.
void PrintTo(const failure& f, std::ostream* os) { *os << f.name; }

class Failing : public Run, public ::testing::WithParamInterface<failure> {};

TEST_P(Failing, EndsOnTheFailScreenWithItsReason) {
  // An earlier success is on record before the run, so the test can see that a failed build leaves
  // it alone.
  app.st.Built = "an older revision";
  project(GetParam().body);
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), GetParam().reason);
  EXPECT_EQ(app.st.Built, "an older revision");
  EXPECT_TRUE(app.launchers.empty());
}

// The reason comes from the last line containing "Setup stopped:", even in mid-line, trimmed and
// with a capital: `  step 4 Setup stopped:   the disk is full.  ` gives "The disk is full."
// Without such a line a non-zero exit code is named. Exit code 0 still fails when no launcher was
// made, and then the reason can be empty. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Setup, Failing,
    ::testing::Values(
        failure{"LaterStoppedLineWins",
                "echo 'Setup stopped: an earlier problem.'\n"
                "echo '  step 4 Setup stopped:   the disk is full.  '\necho bye\nexit 1",
                "The disk is full."},
        failure{"NoStoppedLine", "echo trouble\nexit 1", "The setup ended with exit code 1."},
        failure{"SuccessWithoutLauncher", "echo nothing to play\nexit 0", ""},
        failure{"StoppedLineWithoutLauncher", "echo 'Setup stopped: no targets ticked'\nexit 0",
                "No targets ticked"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Run, WithoutAValidGameFolderNothingStarts) {
  project("launcher");
  // Two ways to be invalid: no folder chosen at all, and an existing folder that lacks GRELT.EXE.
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
  // Only the project is served, so the first download works and the one for `owner/tools` gets a
  // 404.
  serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(),
            "Could not download owner/tools. Check the internet connection and try again.");
  EXPECT_TRUE(hasLine("downloading owner/tools: 404 Not Found"));
  EXPECT_FALSE(fs::exists(buildDir / "args.txt"));
  std::string log = readFile(app.logPath);
  // The end line carries -1 because the run failed before a setup could give an exit code; no ">
  // bash" line comes between.
  EXPECT_NE(log.find("Downloading owner/tools (main)\ndownloading owner/tools: 404 Not Found\n\n"
                     "== exit code -1 after "),
            std::string::npos)
      << log;
}

TEST_F(Run, ASourceFolderOutsideTheRootIsRefused) {
  serveRepo(srv, "owner/demo", commit, {{"setup.sh", setupScript("launcher")}});
  // The archive itself can be had, so the failure can only come from the folder check.
  serveRepo(srv, "owner/tools", "main", {{"README", "tools\n"}});
  app.m.Sources = {{"owner/tools", "main", "../escaped"}};
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(),
            "Could not download owner/tools: its folder \"../escaped\" lies outside the build root.");
  EXPECT_TRUE(hasLine("../escaped: a folder outside the root"));
  EXPECT_FALSE(fs::exists(root.parent_path() / "escaped"));
  EXPECT_FALSE(fs::exists(buildDir / "args.txt")) << "the setup never ran";
}

TEST_F(Run, ARelativeRootBuildsAsAnAbsoluteOneDoes) {
  project("launcher");
  const fs::path before = fs::current_path();
  for (const char* relative : {".", "./", "sub/.."}) {
    const fs::path here = freshDir("relative-root");
    // `sub` must exist for "sub/.." to resolve; all three spellings then mean `here`.
    fs::create_directories(here / "sub");
    fs::current_path(here);
    app.st.Root = relative;
    app.build();
    // Not wrapped in ASSERT_NO_FATAL_FAILURE: an early return would skip the next line and leave
    // the whole process in the wrong working directory.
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
  // The system's error text also appears among the output lines, without the prefix that the
  // reason has.
  EXPECT_TRUE(hasLine(r.substr(std::string("Could not start the setup: ").size())));
  EXPECT_TRUE(hasLine("> ./no-such-setup --yes"));
}

TEST_F(Run, AManifestWithoutASetupForThisSystemDownloadsNothing) {
  project("launcher");
  app.m.Setup = {{"windows", {"powershell", "setup.ps1"}}};
  app.build();
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrFail);
  EXPECT_EQ(reason(), "This installer has no setup command for " + osName + ".");
  // The missing command is noticed before any download, so the server sees no request.
  EXPECT_EQ(srv.requests(), 0);
}

TEST_F(Run, CancelDuringTheDownload) {
  project("launcher");
  // The project's archive trickles in until the client goes away.
  srv.handle(archivePath("owner/demo", commit),
             [this](const httplib::Request&, httplib::Response& res) {
               // One mebibyte is promised in pieces of 2 bytes with 20 ms between them: 524288
               // pieces, nearly three hours, so the download cannot finish before the cancel.
               res.set_content_provider(
                   1 << 20, "application/zip",
                   [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                     return sink.write("PK", 2) && srv.pause(20ms);
                   });
             });
  app.build();
  // Waiting for the request makes sure that the cancel lands in the middle of the download and not
  // before it.
  ASSERT_TRUE(eventually([&] { return srv.requests(archivePath("owner/demo", commit)) == 1; }));
  app.cancel();
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  // The end step of a cancelled run must not move the player from the start screen to the fail
  // screen, so screen and message are checked again.
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  EXPECT_EQ(srv.requests(archivePath("owner/tools", "main")), 0);
  EXPECT_EQ(reason(), "Stopped by the player");
  EXPECT_TRUE(std::regex_search(readFile(app.logPath),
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
  // The script touches `ready` only once three process ids are in the file, so readPids cannot
  // come too early.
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
  // pids[0] is the setup's shell, written before either sleep starts; its process group must be
  // empty as well.
  EXPECT_FALSE(groupAlive(pids[0]));
  EXPECT_TRUE(std::regex_search(readFile(app.logPath), std::regex("\n== exit code -2 after \\d+s\n$")));
}

TEST_F(Run, ACancelBeforeTheProcessIsRegisteredIsSeenByTheBuildTask) {
  project(waitingSetup);
  const std::string command = "> bash setup.sh --yes --game-dir " + game.string() + " --targets pc,3ds";
  // Catch the moment between the command line's announcement and the registration of the
  // process, and hold the record there while the setup starts.
  bool caught = false;
  // The gap is short and may be missed, so the test gets five tries.
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    // A file left by an earlier try would satisfy the wait below before this setup has started.
    fs::remove(buildDir / "ready");
    app.build();
    std::unique_lock lock(app.mu, std::defer_lock);
    auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
      lock.lock();
      if (app.proc || std::find(app.lines.begin(), app.lines.end(), command) != app.lines.end()) break;
      lock.unlock();
      std::this_thread::yield();
    }
    // The loop breaks with the lock held, but runs out of time with it released, so ownership
    // tells the two apart.
    ASSERT_TRUE(lock.owns_lock());
    if (app.proc) {  // too late this time
      lock.unlock();
      app.cancel();
      ASSERT_NO_FATAL_FAILURE(runToEnd());
      continue;
    }
    caught = true;
    ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
    // What cancel does when it finds no process to stop.
    app.cancelled = true;
    app.scr = scrStart;
    app.msg = stoppedMsg;
    // `stop` is copied while the lock protects it and called only after the unlock, when the build
    // task can go on to register its process.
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
      std::lock_guard lock(app.mu);
      return app.proc != nullptr && app.stepText == "Waiting";
    }));
    // Compared after the second click: a refused build must not clear the output of the run that
    // is still stopping.
    auto before = lines();
    app.cancel();
    app.build();
    seen = app.msg == "The last build is still stopping. Try again in a moment.";
    if (seen) {
      EXPECT_EQ(app.scr, scrStart);
      EXPECT_EQ(lines(), before);
    } else {
      // The second click did start a run, whose setup would wait for its 300-second sleeps; it has
      // to be cancelled before runToEnd.
      app.cancel();
    }
    ASSERT_NO_FATAL_FAILURE(runToEnd());
  }
  ASSERT_TRUE(seen);
  // Removed so that its return proves that the new setup is running; TearDown then stops that run.
  fs::remove(buildDir / "ready");
  app.build();
  EXPECT_EQ(app.msg, "");
  EXPECT_EQ(app.scr, scrWork);
  EXPECT_TRUE(running());
  ASSERT_TRUE(eventually([&] { return fs::exists(buildDir / "ready"); }));
}

TEST_F(Run, AnUnwritableLogFolderLeavesTheBuildWithoutALog) {
  // A plain file in the folder's place blocks it even for root, whom permission bits would not
  // stop.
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

}  // namespace
