// Cancel of a whole build on Windows, driven through the application record headless (the
// program's window cannot be clicked under the dummy video driver): the launcher's whole
// library as the Windows program links it, archives from the loopback code host that
// program/cancel.sh starts, the stand-in PowerShell first on the PATH as the setup, and the
// Cancel button found in a drawn frame and clicked through Update.
//
// Run by program/cancel.sh with TRELLIC_TEST_CODE_HOST (the host's address) and
// TRELLIC_TEST_HOST_ROOT (the Windows path of the folder it serves).
#include <windows.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "platform/fatal.h"
#include "support/sandbox.h"
#include "support/wine.h"

namespace fs = std::filesystem;
using namespace trellic;
using namespace std::chrono_literals;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::setEnv;
using testing_support::writeFile;

namespace {

// Read before the sandbox points the code host's addresses at a closed port.
const std::string codeHost = [] {
  const char* v = std::getenv("TRELLIC_TEST_CODE_HOST");
  return std::string(v ? v : "");
}();

constexpr auto patience = 120s;

bool eventually(const std::function<bool()>& cond) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::string text(const fs::path& p) {
  return pathText(p);
}

struct zipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// The code host's archive of `repo` at `ref`: `files` (path below the top folder, content)
// under one top folder, as the code host packs a repository.
void serveRepo(const std::string& repo, const std::string& ref,
               const std::vector<std::pair<std::string, std::string>>& files) {
  const char* served = std::getenv("TRELLIC_TEST_HOST_ROOT");
  ASSERT_NE(served, nullptr);
  fs::path dir = fsPath(served) / fsPath(repo) / "archive";
  fs::create_directories(dir);
  const std::string path = text(dir / fsPath(ref + ".zip"));
  int code = 0;
  std::unique_ptr<zip_t, zipCloser> z(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  ASSERT_TRUE(z) << "cannot create " << path;
  const std::string top = repo.substr(repo.find('/') + 1) + "-" + ref + "/";
  for (const auto& [name, data] : files) {
    zip_source_t* src = zip_source_buffer(z.get(), data.data(), data.size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z.get(), (top + name).c_str(), src, ZIP_FL_ENC_UTF_8), 0)
        << zip_strerror(z.get());
  }
  ASSERT_EQ(zip_close(z.get()), 0) << zip_strerror(z.get());
  (void)z.release();
}

// The process ids in a file, one a line.
std::vector<DWORD> readPids(const fs::path& p) {
  std::istringstream in(readFile(p));
  std::vector<DWORD> out;
  for (DWORD pid = 0; in >> pid;) out.push_back(pid);
  return out;
}

struct surfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

const std::string stoppedMsg = "Stopped. Build again to carry on: finished steps are kept.";

struct Cancel : ::testing::Test {
  App app;
  fs::path root, game, buildDir;
  std::unique_ptr<cairo_surface_t, surfaceCloser> surface{
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 580)};

  void SetUp() override {
    ASSERT_FALSE(codeHost.empty()) << "run by program/cancel.sh, which starts the code host";
    setEnv("TRELLIC_ARCHIVE_BASE", codeHost.c_str());
    setEnv("TRELLIC_LAUNCHER", "1");  // as start-up sets it
    // The stand-in is built beside the tests, in a folder of its own.
    fs::path standin = fs::path(testing_support::programDir()).parent_path() / "standin";
    ASSERT_TRUE(fs::exists(standin / "powershell.exe")) << text(standin);
    const char* path = std::getenv("PATH");
    setEnv("PATH", (text(standin) + ";" + (path ? path : "")).c_str());

    app.commit = "c0ffee0123456789abcdef0123456789abcdef01";
    root = freshDir("root ✓");
    game = freshDir("my game");
    buildDir = root / "demo";
    writeFile(game / "GRELT.EXE", "MZ");
    manifest& m = app.m;
    m.Title = "Grelt";
    m.Repo = "owner/demo";
    m.Game.Files = {"GRELT.EXE"};
    m.Sources = {{"owner/tools", "main", "tools"}};
    m.Setup["windows"] = {"powershell",       "-NoProfile", "-File",
                          "tools\\setup.ps1", "-Game",      "{game}"};
    m.Play = "Grelt (trellic).*";
    app.st.Root = text(root);
    app.st.Game = text(game);
    app.stPath = text(freshDir("config") / "demo.json");
    ASSERT_TRUE(loadFonts(app));
  }

  void TearDown() override {
    bool busy;
    {
      mutexLock lock(app.mu);
      busy = app.running;
    }
    if (busy) {
      app.cancel();
      runToEnd();
    }
  }

  void runToEnd() {
    auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
      app.in = input{};
      app.Update();
      {
        mutexLock lock(app.mu);
        if (!app.running && app.later.empty()) return;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the build did not end";
      std::this_thread::sleep_for(5ms);
    }
  }

  void click(const std::string& label) {
    app.Draw(surface.get());
    std::optional<drawCmd> b;
    for (const drawCmd& op : app.cmds) {
      if (op.k == drawCmd::Button && op.s == label) b = op;
    }
    ASSERT_TRUE(b) << "no button " << label << " on screen " << app.scr;
    app.in = input{};
    app.in.px = b->x + b->w / 2;
    app.in.py = b->y + b->h / 2;
    app.in.pressed = true;
    app.Update();
    app.in = input{};
  }

  std::string reason() {
    mutexLock lock(app.mu);
    return app.reason;
  }
};

// The stand-in (tests-windows/standin/powershell.cpp) starts a chain of three processes, each
// the child of the one before, and waits; every one of them writes its id into pids.txt.
const char* waitingSetup =
    "say [1/2] Starting the helpers\r\n"
    "tree 3 pids.txt\r\n"
    "say \\e[1m[2/2] Waiting\\e[0m\r\n"
    "sleep 600000\r\n";

TEST_F(Cancel, WhileTheSetupRunsStopsTheStandInAndEveryProcessItStarted) {
  ASSERT_NO_FATAL_FAILURE(serveRepo("owner/demo", app.commit, {{"tools/setup.ps1", waitingSetup}}));
  ASSERT_NO_FATAL_FAILURE(serveRepo("owner/tools", "main", {{"README", "tools\n"}}));
  app.build();
  ASSERT_EQ(app.scr, scrWork);
  ASSERT_TRUE(eventually([&] {
    mutexLock lock(app.mu);
    return app.stepText == "Waiting" && readPids(buildDir / "pids.txt").size() == 4;
  })) << "the setup did not reach its wait; output:\n"
      << readFile(app.logPath);

  // Held open from now on, so that the ids keep naming these processes.
  std::vector<DWORD> pids = readPids(buildDir / "pids.txt");
  std::vector<std::unique_ptr<void, decltype(&::CloseHandle)>> procs;
  for (DWORD pid : pids) {
    HANDLE h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    ASSERT_NE(h, nullptr) << "process " << pid << " is not running";
    procs.emplace_back(h, &::CloseHandle);
    EXPECT_EQ(::WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << pid;
  }
  {
    mutexLock lock(app.mu);
    ASSERT_TRUE(app.proc);
  }

  ASSERT_NO_FATAL_FAILURE(click("Cancel"));
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.msg, stoppedMsg);
  EXPECT_EQ(reason(), "Stopped by the player");
  EXPECT_TRUE(app.st.Built.empty());

  for (size_t i = 0; i < pids.size(); ++i) {
    HANDLE h = procs[i].get();
    ASSERT_EQ(::WaitForSingleObject(h, 30000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "process " << pids[i] << " still runs";
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 1u) << "process " << pids[i] << " was not ended by the job";
  }
  const std::string log = readFile(fsPath(app.logPath));
  EXPECT_NE(log.find("\n[2/2] Waiting\n"), std::string::npos) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex("\n== exit code -2 after \\d+s\n$"))) << log;
  const std::string launcherLog = readFile(fsPath(logPath()));
  EXPECT_NE(
      launcherLog.find(" setup exit -2: Stopped by the player (its output: " + app.logPath + ")\n"),
      std::string::npos)
      << launcherLog;
}

}  // namespace
