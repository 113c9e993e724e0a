// Files that are not what they should be, and what killed launchers leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "app/app.h"
#include "app/leftovers.h"
#include "base/paths.h"
#include "fetch/file.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::sandboxRoot;
using testing_support::writeFile;

namespace {

// Runs `fn` and reports whether it came back at all; a call that blocks on `fifo` is freed by
// opening the pipe's other end, so a failing test still ends.
bool returns(const std::function<void()>& fn, const fs::path& fifo) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(30s) == std::future_status::ready) return true;
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  done.wait();
  if (fd >= 0) ::close(fd);
  return false;
}

// A pipe at the state file's path: the start neither hangs nor takes anything from it.
TEST(NotARegularFile, AFifoAtTheStateFileDoesNotHangTheStart) {
  manifest m;
  m.Repo = "owner/fifo";
  m.Game.Files = {"GAME.EXE"};
  const fs::path state = sandboxRoot() / "config" / "trellic-launcher" / "fifo.json";
  fs::create_directories(state.parent_path());
  ASSERT_EQ(::mkfifo(state.c_str(), 0644), 0);

  App app;
  ASSERT_TRUE(returns([&] { app.load(m); }, state)) << "load waited on the pipe";
  EXPECT_EQ(app.st.Root, joinPath(home(), "trellic"));
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_FALSE(built("owner/fifo"));

  auto text = readWholeFile(state.string());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "open " + state.string() + ": not a regular file");
  fs::remove(state);
}

// Every file the launcher reads or appends to is a regular file, or an error at once.
TEST(NotARegularFile, ReadsAndAppendsNeverWait) {
  const fs::path dir = freshDir("special");
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string refused = "open " + fifo.string() + ": not a regular file";

  Result<std::string> read = std::string();
  ASSERT_TRUE(returns([&] { read = readWholeFile(fifo.string()); }, fifo));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), refused);

  Status appended;
  ASSERT_TRUE(returns([&] { appended = appendFile(fifo.string(), "entry\n", 0644); }, fifo));
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error().text(), refused);

  // A file of the unpack that meets a pipe in its place.
  std::string outError = "not run";
  ASSERT_TRUE(returns(
      [&] {
        auto out = outFile::create(fifo.string(), 0644);
        outError = out ? "" : out.error().text();
      },
      fifo));
  EXPECT_EQ(outError, refused);

  // A reader at the other end changes nothing: still no regular file.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  appended = appendFile(fifo.string(), "entry\n", 0644);
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error().text(), refused);
  ::close(reader);

  auto folder = readWholeFile(dir.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text(), "open " + dir.string() + ": not a regular file");
}

// ---- leftovers -------------------------------------------------------------------------------

// A process id that no process has any more: a child that has ended and been reaped.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

fs::path tempFolder() {
  return sandboxRoot() / "tmp";
}

// A launcher killed with -9 while it downloads leaves its temporary archive; the next start
// removes it.
TEST(Leftovers, TheArchiveOfAKilledLauncherIsSweptAtTheNextStart) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t downloader = ::fork();
  if (downloader == 0) {
    ::close(ready[0]);
    auto t = tempFile::create("trellic-*.zip");
    if (!t || !t->write("PK partly downloaded")) ::_exit(1);
    const char ok = 'y';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  const std::string mark = "trellic-" + std::to_string(downloader) + "-";
  auto archives = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(tempFolder())) {
      if (e.path().filename().string().starts_with(mark)) ++n;
    }
    return n;
  };
  ASSERT_EQ(archives(), 1);

  // While it runs its file is its own.
  sweepLeftovers();
  EXPECT_EQ(archives(), 1);

  ::kill(downloader, SIGKILL);
  int status = 0;
  ::waitpid(downloader, &status, 0);
  ASSERT_EQ(archives(), 1) << "kill -9 leaves the archive behind";
  sweepLeftovers();
  EXPECT_EQ(archives(), 0);
}

// Only the launcher's own patterns, and only those whose launcher has ended and holds no lock.
TEST(Leftovers, OnlyAbandonedFilesOfTheLaunchersOwnPatternsGo) {
  const fs::path temp = freshDir("sweep-temp");
  const fs::path states = freshDir("sweep-states");
  const std::string dead = std::to_string(endedProcess());
  const std::string live = std::to_string(::getpid());
  const std::vector<std::string> gone = {
      "trellic-" + dead + "-a8Xk3q.zip",
  };
  const std::vector<std::string> kept = {
      "trellic-" + live + "-b9Yl4r.zip",  // this launcher's, still running
      "trellic-" + dead + "-locked.zip",  // locked: a launcher in another pid namespace
      "trellic-a8Xk3q.zip",               // no process id
      "trellic-" + dead + "-notes.txt",   // not an archive
      "other-" + dead + "-x.zip",
      "demo.json.tmp-" + dead + "-123",  // a state save, but not in the state folder
  };
  for (const auto& n : gone) writeFile(temp / n, "x");
  for (const auto& n : kept) writeFile(temp / n, "x");
  const std::vector<std::string> goneStates = {"demo.json.tmp-" + dead + "-1234567"};
  const std::vector<std::string> keptStates = {
      "demo.json",
      "demo.json.tmp-" + live + "-7654321",
      "demo.json.tmp-x-1",
      "trellic-" + dead + "-a.zip",
  };
  for (const auto& n : goneStates) writeFile(states / n, "{}");
  for (const auto& n : keptStates) writeFile(states / n, "{}");

  const int lockFd = ::open((temp / kept[1]).c_str(), O_RDONLY);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  sweepLeftovers(temp.string(), states.string());
  ::close(lockFd);

  for (const auto& n : gone) EXPECT_FALSE(fs::exists(temp / n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(temp / n)) << n;
  for (const auto& n : goneStates) EXPECT_FALSE(fs::exists(states / n)) << n;
  for (const auto& n : keptStates) EXPECT_TRUE(fs::exists(states / n)) << n;
}

}  // namespace
