// The disk's room, the lock of a build folder, files that are no files, and the sweep of what
// a killed launcher left, on Windows.
#include "app/leftovers.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/paths.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/win32.h"
#include "runner/output.h"
#include "support/child.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// The id of a process that has ended and of which no handle is left.
DWORD endedProcess() {
  // CreateProcessW may write into its command line, so it gets a writable string; the quotes keep
  // a path with spaces in one piece.
  std::wstring line = L"\"" + testing_support::helperPath() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &si, &pi)) {
    // 0 stands for failure, since no started process gets that id; the caller asserts on it.
    return 0;
  }
  ::WaitForSingleObject(pi.hProcess, INFINITE);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  // Closing the handles matters: while one is open, the ended process can still be opened by its
  // id. Windows may later give the id to a new process, so it should be used soon.
  return pi.dwProcessId;
}

TEST(FreeSpace, IsMeasuredWhereTheFolderWillBe) {
  auto here = freeSpace(pathText(freshDir("room")));
  ASSERT_TRUE(here) << here.error().text();
  EXPECT_GT(*here, 0u);
  // "not" and "yet" are never created here, so the room must be measured for a path that does not
  // exist yet.
  auto later = freeSpace(pathText(freshDir("room") / "not" / "yet"));
  ASSERT_TRUE(later) << later.error().text();
}

TEST(FolderLock, OneHolderAtATime) {
  const std::string path = pathText(freshDir("lock") / "demo.lock");
  auto first = fileLock::take(path);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_TRUE(first->held());
  // A lock that is taken already is an answer, not an error: the result holds a value whose held()
  // is false, even within one process. An error is left for a lock file that cannot be opened, as
  // in the last case.
  auto second = fileLock::take(path);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_FALSE(second->held());
  // The lock is let go while its object still lives, so the third take succeeds through release()
  // and not through a destructor.
  first->release();
  auto third = fileLock::take(path);
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->held());

  auto nowhere = fileLock::take(pathText(freshDir("lock") / "no" / "such" / "x.lock"));
  EXPECT_FALSE(nowhere);
}

TEST(NotARegularFile, DevicesAndPipesAreRefusedAtOnce) {
  auto device = readWholeFile("NUL");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().text(), "open NUL: not a regular file");

  // The process id in the name keeps test programs running side by side from meeting on one pipe.
  const std::wstring name =
      L"\\\\.\\pipe\\trellic-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096,
                                     4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::string path = os::fromWide(name);
  // The server end stays open during the call and writes nothing, so a read that waited for data
  // would hang here. It is closed before the assertions, which may leave the test early.
  auto piped = readWholeFile(path);
  ::CloseHandle(server);
  ASSERT_FALSE(piped);
  EXPECT_EQ(piped.error().text(), "open " + path + ": not a regular file");
}

TEST(BuildLog, IsAlwaysANewFile) {
  const std::string path = pathText(freshDir("logs") / "demo-20250305-143012.log");
  auto first = createLog(path);
  ASSERT_TRUE(first) << first.error().text();
  std::fputs("kept\n", first->get());
  // The stream is given up first, so the text is on disk for the comparison and the second call is
  // refused because the file exists, not because it is open.
  first->reset();
  auto again = createLog(path);
  EXPECT_FALSE(again);
  EXPECT_EQ(readFile(fsPath(path)), "kept\n");
}

TEST(Leftovers, OnlyFilesOfEndedLaunchersGo) {
  const DWORD ended = endedProcess();
  ASSERT_NE(ended, 0u);
  const fs::path temp = freshDir("sweep-temp");
  const fs::path states = freshDir("sweep-states");
  const std::string dead = std::to_string(ended);
  // This test's own process serves as the living launcher, since it surely runs during the sweep.
  const std::string live = std::to_string(::GetCurrentProcessId());
  writeFile(temp / ("trellic-" + dead + "-a8Xk3q.zip"), "x");
  writeFile(temp / ("trellic-" + live + "-b9Yl4r.zip"), "x");
  // A name without a process id cannot be tied to an ended launcher, so it must stay.
  writeFile(temp / "trellic-a8Xk3q.zip", "x");
  writeFile(states / ("demo.json.tmp-" + dead + "-1234"), "{}");
  writeFile(states / ("demo.json.tmp-" + live + "-4321"), "{}");
  // The id in the name decides: if the ended process was 4812, trellic-4812-a8Xk3q.zip and
  // demo.json.tmp-4812-1234 go, while the same kinds of name with this process's id stay.
  sweepLeftovers(pathText(temp), pathText(states));
  EXPECT_FALSE(fs::exists(temp / ("trellic-" + dead + "-a8Xk3q.zip")));
  EXPECT_TRUE(fs::exists(temp / ("trellic-" + live + "-b9Yl4r.zip")));
  EXPECT_TRUE(fs::exists(temp / "trellic-a8Xk3q.zip"));
  EXPECT_FALSE(fs::exists(states / ("demo.json.tmp-" + dead + "-1234")));
  EXPECT_TRUE(fs::exists(states / ("demo.json.tmp-" + live + "-4321")));
}

}  // namespace
