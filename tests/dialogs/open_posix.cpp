// Opening things with the desktop's handler, and starting a launcher.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app.h"
#include "dialogs/shell.h"
#include "dialogs/shell_posix.h"
#include "fakes.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

TEST(Open, TheDesktopsServiceHandsAPathOrAnAddressToTheOpenerAsOneArgument) {
  fakes::Desktop desk;
  desk.add("xdg-open");
  const auto desktop = desktopServices();
  // Spaces, `;`, `&` and `$` would split or change the target if a shell read it. Comparing the
  // whole argument list shows that it arrived as one untouched word.
  for (std::string target : {(freshDir("build") / "a b; $(x)").string(),
                             std::string("https://example.org/r?a=1&b=$HOME")}) {
    // Without this the second round would find the first one's `.done` file and read old
    // arguments.
    desk.forget("xdg-open");
    ASSERT_TRUE(desktop->open(target));
    ASSERT_TRUE(desk.waitDone("xdg-open"));
    EXPECT_EQ(desk.args("xdg-open"), std::vector<std::string>{target});
  }
}

TEST(Open, ShellOpenReportsAMissingOrRefusingOpener) {
  fakes::Desktop desk;
  fs::path dir = freshDir("work");
  auto missing = shellOpen("/x", "");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("xdg-open"), std::string::npos) << missing.error().text();

  desk.add("xdg-open");
  desk.status("xdg-open", 3);
  // A generous grace, so that a slow machine still sees the verdict.
  auto refused = openWith("xdg-open", "/x", "", std::chrono::minutes(1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "xdg-open: exit status 3");

  desk.status("xdg-open", 0);
  EXPECT_TRUE(shellOpen("/x", dir.string()));
  // The second argument of shellOpen is the folder the opener runs in.
  EXPECT_EQ(desk.pwd("xdg-open"), dir.string());
}

TEST(Open, XdgOpensDocumentedExitCodesAreToldInWords) {
  fakes::Desktop desk;
  desk.add("xdg-open");
  const fs::path folder = freshDir("build");
  writeFile(folder / "grelt.log", "");
  writeFile(folder / "README", "");
  struct row {
    int status;
    std::string target;
    std::string said;
  };
  // The words depend on the status and, for status 3, on the target too: a folder, a file with an
  // ending, a file without one and a web address each read differently. Status 5 has no words of
  // its own and falls back to the bare number.
  const row rows[] = {
      {1, folder.string(), "xdg-open did not understand its command line"},
      {2, (folder / "gone").string(), "it does not exist"},
      {3, folder.string(), "no program is set to open folders"},
      {3, (folder / "grelt.log").string(), "no program is set to open .log files"},
      {3, (folder / "README").string(), "no program is set to open this file"},
      {3, "https://example.org/releases", "no program is set to open web pages"},
      {4, folder.string(), "the program set to open it failed"},
      {5, folder.string(), "xdg-open: exit status 5"},
  };
  for (const row& r : rows) {
    desk.status("xdg-open", r.status);
    auto opened = shellOpen(r.target, "");
    ASSERT_FALSE(opened) << r.said;
    EXPECT_EQ(opened.error().text(), r.said);
  }
}

TEST(Open, DoesNotWaitForAnOpenerThatStaysWithTheOpenedProgram) {
  fakes::Desktop desk;
  fs::path pidFile = desk.dir / "pid";
  // `exec` keeps the process number, so the one written to the file is that of the sleep, and the
  // kill below ends it.
  writeFile(desk.dir / "stays",
            "#!/bin/sh\necho $$ > \"" + pidFile.string() + "\"\nexec /bin/sleep 120\n");
  fs::permissions(desk.dir / "stays", fs::perms(0755));

  // The opener still runs when the 300 ms are over, and that counts as opened.
  EXPECT_TRUE(openWith("stays", "/x", "", std::chrono::milliseconds(300)));
  // The script may not have written its number by then.
  ASSERT_TRUE(fakes::eventually([&] { return !readFile(pidFile).empty(); }));
  ::kill(std::stoi(readFile(pidFile)), SIGKILL);
}

// The folder's name holds a space and `$x`, so a launcher path that went through a shell unquoted
// would miss it.
class Play : public ::testing::Test {
 protected:
  void SetUp() override {
    app.sys = desktopServices();
    folder = freshDir("build") / "grelt trellic $x";
    launcher = folder / "Grelt (trellic).sh";
    // Appending gives one line per start, so two starts can be told from one. The line also shows
    // the working folder.
    writeFile(launcher, "pwd >> ran.txt\n");
  }
  App app;
  fs::path folder, launcher;
};

TEST_F(Play, StartsTheLauncherInItsFolderEveryTime) {
  app.play(launcher.string());
  app.play(launcher.string());
  const std::string once = folder.string() + "\n";
  // The launcher runs on its own after `play` returns, hence the wait.
  EXPECT_TRUE(fakes::eventually([&] { return readFile(folder / "ran.txt") == once + once; }))
      << readFile(folder / "ran.txt");
  EXPECT_EQ(app.msg, "Started Grelt.");
  EXPECT_EQ(app.msgGood, app.msg);
}

TEST_F(Play, AFolderThatIsGoneIsReportedInTheMessageLine) {
  app.play((folder / "gone" / "Grelt (trellic).sh").string());
  // `rfind` with position 0 tests for a prefix; the next check asks for a reason after it.
  EXPECT_EQ(app.msg.rfind("Could not start it: ", 0), 0u) << app.msg;
  EXPECT_GT(app.msg.size(), std::string("Could not start it: ").size());
}

}  // namespace
