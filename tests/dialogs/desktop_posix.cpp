// Desktop shortcuts: entries in the applications menu and on the desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "app/app.h"
#include "base/embedded.h"
#include "base/icon.h"
#include "dialogs/dialogs.h"
#include "fakes.h"
#include "support/process.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// The two messages differ only in whether a desktop folder was found, so the tests use them to
// tell which places desktop() wrote to.
const char* const done = "The shortcuts are in your applications menu and on the desktop.";
const char* const menuOnly = "The shortcuts are in your applications menu.";

// Runs App::desktop() against a temporary home, data folder and build folder, with a fake
// xdg-user-dir in place of the system's. The app carries the embedded manifest, whose short name
// grelt-trellic begins each entry's file name. Tests add launchers first, since desktop() makes
// one entry for each of them.
class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    app.sys = desktopServices();
    auto m = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
    ASSERT_TRUE(m);
    app.m = *m;
    const char* h = std::getenv("HOME");
    // Copied before setEnv, because changing the variable may invalidate the pointer getenv
    // returned. TearDown puts the copy back.
    oldHome = h ? h : "";
    home = freshDir("home");
    testing_support::setEnv("HOME", home.c_str());
    const char* d = std::getenv("XDG_DATA_HOME");
    oldData = d ? d : "";
    data = freshDir("data");
    testing_support::setEnv("XDG_DATA_HOME", data.c_str());
    // Menu entries are expected under the home folder even though XDG_DATA_HOME points elsewhere;
    // only the icons follow that variable.
    apps = home / ".local" / "share" / "applications";
    // Until desktopFolder() gives it a reply, the fake names no folder, and desktop() ends with
    // the menuOnly message.
    desk.add("xdg-user-dir");
    build = freshDir("root") / "grelt-trellic";
  }
  void TearDown() override {
    testing_support::setEnv("HOME", oldHome.c_str());
    testing_support::setEnv("XDG_DATA_HOME", oldData.c_str());
  }

  // A launcher file in the build folder, listed as findLaunchers would.
  std::string addLauncher(const std::string& name) {
    fs::path p = build / name;
    // Also creates the build folder, which SetUp only names.
    writeFile(p, "exit 0\n");
    app.launchers.push_back(p.string());
    std::sort(app.launchers.begin(), app.launchers.end());
    return p.string();
  }

  fs::path desktopFolder() {
    fs::path d = home / "Desktop";
    fs::create_directories(d);
    desk.reply("xdg-user-dir", d.string() + "\n");
    return d;
  }

  static std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    // A missing folder gives the same empty list as an empty one, so a test can ask about a place
    // that was never made. The sort is needed because directory_iterator promises no order.
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  static void expectValid(const fs::path& file) {
    auto r = testing_support::runProgram({"/usr/bin/desktop-file-validate", file.string()});
    EXPECT_EQ(r.status, 0) << file << "\n" << r.out << r.err;
    // The validator can print warnings and still exit with 0, so its output has to be empty as
    // well.
    EXPECT_EQ(r.out + r.err, "") << file;
  }

  fakes::Desktop desk;
  App app;
  std::string oldHome, oldData;
  fs::path home, data, apps, build;
};

// The icon as the launcher puts it into the hicolor theme under a data folder.
fs::path iconIn(const fs::path& dataHome, int size) {
  const std::string px = std::to_string(size);
  return dataHome / "icons" / "hicolor" / (px + "x" + px) / "apps" / "trellic-launcher.png";
}

// Every picture of the icon is in the theme under `dataHome`, byte for byte, readable by all.
void expectIconIn(const fs::path& dataHome) {
  // An ASSERT that fails in this helper leaves only the helper; the calling test goes on.
  ASSERT_EQ(iconPictures().size(), 7u);
  for (const iconPicture& p : iconPictures()) {
    const fs::path f = iconIn(dataHome, p.size);
    ASSERT_TRUE(fs::is_regular_file(f)) << f;
    EXPECT_EQ(readFile(f), p.png) << f;
    struct stat sb {};
    ASSERT_EQ(::stat(f.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0644u) << f;
  }
}

TEST_F(Shortcuts, TwoLaunchersGiveTwoValidEntriesInBothPlacesAndARepeatAddsNone) {
  fs::path desktop = desktopFolder();
  std::string pc = addLauncher("Grelt (trellic).sh");
  addLauncher("Grelt (trellic) 3DS.sh");

  // The second pass must write over the same names: a numbered copy would show up in the lists
  // compared below.
  for (int run = 0; run < 2; ++run) {
    app.msg.clear();
    app.desktop();
    EXPECT_EQ(app.msg, done);
  }
  EXPECT_EQ(desk.args("xdg-user-dir"), std::vector<std::string>{"DESKTOP"});

  // Each name is the project's short name, then the launcher's name in lower case with other
  // characters turned into single dashes: Grelt (trellic) 3DS becomes grelt-trellic-3ds. The 3ds
  // entry sorts first because a dash comes before a dot.
  const std::vector<std::string> want{"grelt-trellic-grelt-trellic-3ds.desktop",
                                      "grelt-trellic-grelt-trellic.desktop"};
  for (const fs::path& dir : {apps, desktop}) {
    ASSERT_EQ(names(dir), want) << dir;
    EXPECT_EQ(readFile(dir / want[1]),
              "[Desktop Entry]\nType=Application\nName=Grelt (trellic)\nExec=\"" + pc +
                  "\"\nPath=" + build.string() + "\nTerminal=false\nIcon=trellic-launcher\n");
    for (const std::string& f : want) {
      struct stat sb {};
      ASSERT_EQ(::stat((dir / f).c_str(), &sb), 0);
      EXPECT_EQ(sb.st_mode & 07777, 0755u) << f;
      expectValid(dir / f);
    }
  }
  EXPECT_NE(readFile(apps / want[0]).find("Name=Grelt (trellic) 3DS\n"), std::string::npos);
  expectIconIn(data);
}

TEST_F(Shortcuts, TheIconIsWrittenWhereMissingOrDifferentAndOtherwiseLeftAlone) {
  addLauncher("Grelt (trellic).sh");
  app.desktop();
  expectIconIn(data);
  // An inode number tells a file left alone from one replaced: a new file renamed over the old
  // brings its own number, even when the bytes are equal.
  auto inode = [](const fs::path& f) {
    struct stat sb {};
    return ::stat(f.c_str(), &sb) == 0 ? sb.st_ino : 0;
  };
  std::map<int, ino_t> before;
  for (const iconPicture& p : iconPictures()) before[p.size] = inode(iconIn(data, p.size));

  // One picture damaged, one gone: only those two are written again, each through a new file.
  writeFile(iconIn(data, 48), "not a picture");
  // Taken after the damage, since writeFile may itself have changed the inode.
  const ino_t damaged = inode(iconIn(data, 48));
  fs::remove(iconIn(data, 128));
  app.desktop();
  EXPECT_EQ(app.msg, menuOnly);
  expectIconIn(data);
  // The new 48 picture is made while the damaged one still exists, so their numbers must differ.
  // For 128 nothing is compared, as its old number was freed and may be given out again. The
  // others must keep theirs, which shows they were not rewritten.
  for (const iconPicture& p : iconPictures()) {
    if (p.size == 48) {
      EXPECT_NE(inode(iconIn(data, 48)), damaged);
    } else if (p.size != 128) {
      EXPECT_EQ(inode(iconIn(data, p.size)), before[p.size]) << p.size;
    }
  }
  for (const auto& e : fs::recursive_directory_iterator(data)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST_F(Shortcuts, TheIconGoesUnderTheDataFolderOrElseUnderTheHomeFolder) {
  addLauncher("Grelt (trellic).sh");
  struct {
    const char* xdgDataHome;
    fs::path want;
  } cases[] = {
      {nullptr, home / ".local" / "share"},
      {"", home / ".local" / "share"},
      // A relative path is no data folder: it would depend on the folder the launcher runs in.
      {"relative/data", home / ".local" / "share"},
      {data.c_str(), data},
  };
  for (const auto& c : cases) {
    // Both places are emptied, or the icons of an earlier row would satisfy this one.
    fs::remove_all(home / ".local" / "share" / "icons");
    fs::remove_all(data / "icons");
    testing_support::setEnv("XDG_DATA_HOME", c.xdgDataHome);
    app.desktop();
    EXPECT_EQ(app.msg, menuOnly);
    SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "(unset)");
    expectIconIn(c.want);
  }
}

TEST_F(Shortcuts, AnIconThatCantBeWrittenLeavesTheShortcutsToBeMade) {
  fs::path desktop = desktopFolder();
  addLauncher("Grelt (trellic).sh");
  // A plain file where a folder is needed makes every icon fail, whatever the user's rights.
  writeFile(data / "icons", "not a folder");
  app.desktop();
  EXPECT_EQ(app.msg, done);
  EXPECT_EQ(names(apps), std::vector<std::string>{"grelt-trellic-grelt-trellic.desktop"});
  EXPECT_EQ(names(desktop), std::vector<std::string>{"grelt-trellic-grelt-trellic.desktop"});
  EXPECT_EQ(readFile(data / "icons"), "not a folder");
}

TEST_F(Shortcuts, AwkwardCharactersInThePathStayOneValidExecArgument) {
  // Has to change before addLauncher, which builds the launcher's path from it.
  build = freshDir("root") / "we\"ird $HOME `x` 100% a\\b";
  std::string p = addLauncher("Grelt (trellic).sh");
  app.desktop();
  EXPECT_EQ(app.msg, menuOnly);
  fs::path entry = apps / "grelt-trellic-grelt-trellic.desktop";
  std::string text = readFile(entry);
  EXPECT_NE(text.find("\nExec=" + desktopExec(p) + "\n"), std::string::npos) << text;
  // Two escapes are stacked. Quoting the argument puts a backslash before a quote, dollar,
  // backtick or backslash, and the entry's string rule then doubles each backslash. So $HOME
  // becomes \\$HOME, and the one backslash in a\b becomes four. The percent sign is doubled
  // because a single one starts a field code.
  EXPECT_NE(text.find(R"(we\\"ird \\$HOME \\`x\\` 100%% a\\\\b)"), std::string::npos) << text;
  expectValid(entry);
}

TEST_F(Shortcuts, ANameWithoutLettersOrDigitsHasAnEmptySlug) {
  addLauncher("+++.sh");
  app.desktop();
  EXPECT_EQ(app.msg, menuOnly);
  EXPECT_EQ(names(apps), std::vector<std::string>{"grelt-trellic-.desktop"});
}

TEST_F(Shortcuts, WithoutADesktopFolderOnlyTheMenuGetsThemAndTheWordsSaySo) {
  addLauncher("Grelt (trellic).sh");
  // The rows are a failing exit status with a usable path, a path that does not exist, and an
  // empty answer. The Desktop folder is really there each time, so the first row would fill it if
  // the status were ignored.
  struct {
    std::string reply;
    int status;
  } cases[] = {{(home / "Desktop").string() + "\n", 1},
               {(home / "No Such Folder").string() + "\n", 0},
               {"", 0}};
  for (const auto& c : cases) {
    desk.reply("xdg-user-dir", c.reply);
    desk.status("xdg-user-dir", c.status);
    fs::create_directories(home / "Desktop");
    app.desktop();
    EXPECT_EQ(app.msg, menuOnly);
    EXPECT_EQ(names(apps).size(), 1u);
    EXPECT_TRUE(names(home / "Desktop").empty()) << c.reply;
    EXPECT_FALSE(fs::exists(home / "No Such Folder"));
  }
  // Now the program itself is gone, not just its answer. Clearing apps makes sure the one entry
  // counted below is new.
  fs::remove(desk.dir / "xdg-user-dir");
  fs::remove_all(apps);
  app.desktop();
  EXPECT_EQ(app.msg, menuOnly);
  EXPECT_EQ(names(apps).size(), 1u);
}

TEST_F(Shortcuts, AnApplicationsFolderThatCantBeWrittenStopsWithTheReason) {
  // The desktop folder exists and could be written, so finding it empty shows that the menu comes
  // first and its failure ends the work.
  fs::path desktop = desktopFolder();
  addLauncher("Grelt (trellic).sh");
  // A file where the folder belongs stops even a user who may write everywhere.
  writeFile(apps, "not a folder");
  app.desktop();
  // The error names the entry the user would look for, not the file it is written through.
  EXPECT_EQ(app.msg, "Could not make the shortcuts: open " +
                         (apps / "grelt-trellic-grelt-trellic.desktop").string() +
                         ": not a directory");
  EXPECT_EQ(readFile(apps), "not a folder");
  EXPECT_TRUE(names(desktop).empty());
}

TEST_F(Shortcuts, WithoutAHomeTheMenuFolderIsUnderTheCurrentFolder) {
  addLauncher("Grelt (trellic).sh");
  // Without HOME the menu path is relative, so the test moves into a folder of its own to catch
  // it. The old folder is restored before the checks, and TearDown restores HOME. XDG_DATA_HOME is
  // still set, so the icons go there.
  fs::path here = freshDir("cwd");
  fs::path before = fs::current_path();
  fs::current_path(here);
  testing_support::setEnv("HOME", nullptr);
  desk.status("xdg-user-dir", 1);
  app.desktop();
  fs::current_path(before);
  EXPECT_EQ(app.msg, menuOnly);
  EXPECT_EQ(names(here / ".local" / "share" / "applications"),
            std::vector<std::string>{"grelt-trellic-grelt-trellic.desktop"});
}

TEST(DesktopEntry, HasExactlyTheSixKeys) {
  EXPECT_EQ(desktopEntry("/home/u/trellic/grelt-trellic/Grelt (trellic).sh"),
            "[Desktop Entry]\nType=Application\nName=Grelt (trellic)\n"
            "Exec=\"/home/u/trellic/grelt-trellic/Grelt (trellic).sh\"\n"
            "Path=/home/u/trellic/grelt-trellic\nTerminal=false\nIcon=trellic-launcher\n");
  EXPECT_EQ(desktopFileName("grelt-trellic", "/x/Grelt (trellic).sh"),
            "grelt-trellic-grelt-trellic.desktop");
  EXPECT_EQ(desktopFileName("grelt-trellic", "/x/+++.sh"), "grelt-trellic-.desktop");
  // Only the folder and the last extension are dropped; case, spaces and brackets stay for the
  // visible name.
  EXPECT_EQ(launcherName("/x/Grelt (trellic) 3DS.command"), "Grelt (trellic) 3DS");
  EXPECT_EQ(launcherName("/x/noext"), "noext");
}

// A raw line break would end the value and turn the rest into a line of its own. It is written as
// \n and a backslash is doubled, so the file name x, break, y.sh gives Name=x\ny on one line.
TEST(DesktopEntry, NameAndPathKeepBackslashesAndLineBreaksInsideTheirLines) {
  const std::string e = desktopEntry("/tmp/a\\b\nc/x\ny.sh");
  EXPECT_NE(e.find("\nName=x\\ny\n"), std::string::npos) << e;
  EXPECT_NE(e.find("\nPath=/tmp/a\\\\b\\nc\n"), std::string::npos) << e;
}

}  // namespace
