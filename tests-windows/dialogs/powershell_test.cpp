// The folder dialog and the desktop shortcuts on Windows, run end to end against a stand-in
// for PowerShell: the test helper under the name powershell.exe, alone on PATH.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "os/env.h"
#include "os/wide_windows.h"
#include "platform/win32.h"
#include "support/child.h"
#include "support/sandbox.h"

using namespace trellic;
namespace fs = std::filesystem;

namespace {

// What one run of the stand-in recorded.
struct record {
  // The arguments after the program name, in command-line order, as the child's C runtime split
  // them.
  std::vector<std::string> args;
  std::string pickTitle;
  std::string targets;
  std::string icon;
};

// Encodes three bytes as four letters: "C:\" is 0x433A5C, which splits into 16, 51, 41, 28 and
// gives "Qzpc". A single left-over byte "C" gives "Qw==".
std::string base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    // The cast matters for UTF-8 text: a negative char would spread its sign bits over the byte
    // before it.
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < bytes.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? abc[v & 63] : '=';
  }
  return out;
}

// Each test sets a reply and a status, calls the launcher's code, then reads from the log what the
// child was given. The settings travel to the child through the inherited environment.
class FakePowershell : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::freshDir("bin");
    // The helper chooses its role by its own file name, so the copy must be called exactly this.
    fs::copy_file(testing_support::helperPath(), dir_ / "powershell.exe");
    // Saved before PATH is narrowed to the one folder, so that TearDown can put it back.
    oldPath_ = os::environmentValue("PATH");
    os::setEnvironment("PATH", pathText(dir_));
    os::setEnvironment("FAKE_LOG", pathText(dir_ / "log"));
    os::setEnvironment("FAKE_REPLY", pathText(dir_ / "reply"));
    os::setEnvironment("FAKE_STATUS", "0");
  }
  void TearDown() override { os::setEnvironment("PATH", oldPath_); }

  void reply(const std::string& text) { testing_support::writeFile(dir_ / "reply", text); }

  // Parses the whole log, to which each run appends, and returns the runs since SetUp in the order
  // they finished.
  std::vector<record> runs() {
    std::vector<record> out;
    std::ifstream f(dir_ / "log", std::ios::binary);
    std::string line;
    record r;
    while (std::getline(f, line)) {
      // Closes one run's record; lines without a closing "end" are not returned. Arguments are
      // logged as hex digits, so none can be mistaken for this word or for the prefixes below,
      // which contain a space.
      if (line == "end") {
        out.push_back(r);
        r = record{};
      } else if (line.rfind("PICK_TITLE ", 0) == 0) {
        r.pickTitle = testing_support::unhex(line.substr(11));
      } else if (line.rfind("TARGETS ", 0) == 0) {
        r.targets = testing_support::unhex(line.substr(8));
      } else if (line.rfind("ICON ", 0) == 0) {
        r.icon = testing_support::unhex(line.substr(5));
      } else {
        r.args.push_back(testing_support::unhex(line));
      }
    }
    return out;
  }

  fs::path dir_;
  std::string oldPath_;
};

TEST_F(FakePowershell, TheFolderDialogGetsItsScriptAndTitleAndItsBase64AnswerIsCleaned) {
  // The line end imitates console output. It must be dropped before decoding, and the trailing
  // backslash of the decoded path must go too.
  reply(base64("C:\\Spiele\\Größe ✓\\") + "\r\n");
  const std::string title = "The folder Grelt is installed in";
  EXPECT_EQ(runFolderDialog(title), "C:\\Spiele\\Größe ✓");
  auto got = runs();
  ASSERT_EQ(got.size(), 1u);
  // Equality here shows that quoting the command line neither split nor joined an argument of the
  // script call.
  EXPECT_EQ(got[0].args, powershellPicker(title, {}).args);
  EXPECT_EQ(got[0].args.size(), 4u);
  EXPECT_EQ(got[0].pickTitle, title);
}

TEST_F(FakePowershell, ACancelledOrFailedDialogGivesNothing) {
  // An empty answer with exit status 0 stands for a cancelled dialog.
  reply("");
  EXPECT_EQ(runFolderDialog("Where to build it"), "");
  reply(base64("C:\\Spiele"));
  // A usable path is still printed, so this shows that a failing exit status outweighs the output.
  os::setEnvironment("FAKE_STATUS", "1");
  EXPECT_EQ(runFolderDialog("Where to build it"), "");
}

TEST_F(FakePowershell, ChoosingTheGameFolderComesBackThroughTheQueue) {
  fs::path game = testing_support::freshDir("Grelt ✓");
  testing_support::writeFile(game / "GRELT.EXE", "");
  reply(base64(pathText(game)));
  App app;
  app.sys = desktopServices();
  app.m.Game.Name = "Grelt";
  app.m.Game.Files = {"GRELT.EXE"};
  app.chooseGame();
  // The answer arrives from outside this thread, so the test polls, with a limit that turns a lost
  // answer into a failure instead of a hang.
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::vector<std::function<void()>> queued;
  while (queued.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Held only for the swap and released at the end of each pass, so neither the sleep nor the
    // queued function runs under the lock.
    trellic::mutexLock lock(app.mu);
    queued.swap(app.later);
  }
  ASSERT_EQ(queued.size(), 1u);
  // The test takes the part of the window's loop here; the state is checked only after the queued
  // function has run.
  queued[0]();
  EXPECT_EQ(app.st.Game, pathText(game));
  EXPECT_EQ(app.found, "Chosen by you");
  EXPECT_EQ(runs().at(0).pickTitle, "The folder Grelt is installed in");
}

TEST_F(FakePowershell, ShortcutsGetEveryLauncherAndTheOutcomeIsInTheMessageLine) {
  App app;
  app.sys = desktopServices();
  app.launchers = {"C:\\Spiele\\grelt-trellic\\Grelt (trellic) 3DS.bat",
                   "C:\\Spiele\\grelt-trellic\\Grelt (trellic).cmd"};
  app.desktop();
  EXPECT_EQ(app.msg, "The shortcuts are on your desktop.");
  auto got = runs();
  ASSERT_EQ(got.size(), 1u);
  // The arguments match those built for no launchers at all, so the paths do not appear in the
  // script call. They arrive in TARGETS, joined by "|" in their given order.
  EXPECT_EQ(got[0].args, powershellShortcuts({}, "", {}).args);
  EXPECT_EQ(got[0].targets,
            "C:\\Spiele\\grelt-trellic\\Grelt (trellic) 3DS.bat|"
            "C:\\Spiele\\grelt-trellic\\Grelt (trellic).cmd");
  // The links show the first icon of the program that made them (here the test program).
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(got[0].icon, os::fromWide(std::wstring_view(self, n)) + ",0");

  os::setEnvironment("FAKE_STATUS", "1");
  app.desktop();
  EXPECT_EQ(app.msg, "Could not make the shortcuts: exit status 1");

  // PATH holds only this folder, so the name can no longer be found. Only the start of the message
  // is compared, as the rest is the system's wording.
  fs::remove(dir_ / "powershell.exe");
  app.desktop();
  EXPECT_EQ(app.msg.rfind("Could not make the shortcuts: exec: \"powershell\": ", 0), 0u)
      << app.msg;
}

}  // namespace
