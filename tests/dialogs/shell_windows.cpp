// The Windows shell hand-off (run under Wine or on Windows).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "dialogs/shell.h"
#include "support/sandbox.h"

using namespace trellic;

namespace {

TEST(ShellOpen, RefusesATextWithANulInside) {
  // The length is given because the text has six characters with the NUL in fifth place. Read as a
  // C string it would end after `C:\a` and name another file.
  auto st = shellOpen(std::string("C:\\a\0b", 6), "");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "invalid argument");
}

// The folder exists and the launcher in it does not, so the error is about the file.
TEST(ShellOpen, AFileThatIsNotThereIsAnErrorWithTheSystemsWords) {
  auto missing = testing_support::freshDir("gone") / "Grelt (trellic).cmd";
  auto st = shellOpen(missing.string(), missing.parent_path().string());
  ASSERT_FALSE(st);
  EXPECT_FALSE(st.error().text().empty());
}

TEST(Play, AMissingLauncherIsReportedThroughTheQueue) {
  App app;
  app.sys = desktopServices();
  auto missing = testing_support::freshDir("gone") / "Grelt (trellic).cmd";
  // The call returns before the outcome is known; the failure arrives later as a queued action.
  app.play(missing.string());
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    {
      // The lock ends with this block, before the sleep, so that the other thread can add its
      // action.
      trellic::mutexLock lock(app.mu);
      if (!app.later.empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), end);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::function<void()>> todo;
  {
    trellic::mutexLock lock(app.mu);
    todo.swap(app.later);
  }
  for (auto& fn : todo) fn();
  EXPECT_EQ(app.msg.rfind("Could not start it: ", 0), 0u) << app.msg;
}

}  // namespace
