/*
 * Pins the text of the state file and how it is read back, then what App::load makes of that file,
 * the folders on disk and the build logs. The Load tests lay out files, often a state file at
 * configFile("demo"), call load and look at the App's fields. Loading the same App again after
 * changing the disk shows that load settles those fields anew. Projects named demo share one state
 * path in the sandbox, so what is already there matters to a test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "platform/folders.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::sandboxRoot;
using testing_support::writeFile;

namespace {

// The default repo gives the short name demo, which names the build folder, the state file and the
// logs. A folder counts as the game's when it holds GAME.EXE, so the tests create or remove that
// file to steer load.
manifest sampleManifest(const std::string& repo = "owner/demo") {
  manifest m;
  m.Repo = repo;
  m.Accent = "#112233";
  m.Game.Files = {"GAME.EXE"};
  m.Play = "Demo (trellic).*";
  return m;
}

std::string configFile(const std::string& name) {
  return (sandboxRoot() / "config" / "trellic-launcher" / (name + ".json")).string();
}

// The mask keeps the permission bits and drops the file type. If stat fails, the zeroed struct
// makes the result 0, which matches no expected mode.
unsigned modeOf(const std::string& p) {
  struct stat s {};
  stat(p.c_str(), &s);
  return s.st_mode & 07777;
}

}  // namespace

TEST(StateFile, ExactBytes) {
  state st;
  st.Root = "/home/u/trellic";
  st.Game = "C:\\Games\\<Grelt> & \"co\"";
  EXPECT_EQ(encodeState(st),
            "{\n  \"root\": \"/home/u/trellic\",\n  \"game\": \"C:\\\\Games\\\\\\u003cGrelt\\u003e "
            "\\u0026 \\\"co\\\"\",\n  \"built\": \"\",\n  \"picked\": null\n}");
  st.Picked = std::vector<std::string>{"pc", "3ds"};
  st.Built = "abc";
  EXPECT_EQ(encodeState(st),
            "{\n  \"root\": \"/home/u/trellic\",\n  \"game\": \"C:\\\\Games\\\\\\u003cGrelt\\u003e "
            "\\u0026 \\\"co\\\"\",\n  \"built\": \"abc\",\n  \"picked\": [\n    \"pc\",\n    "
            "\"3ds\"\n  ]\n}");
  st.Picked = std::vector<std::string>{};
  EXPECT_NE(encodeState(st).find("\"picked\": []\n}"), std::string::npos);
}

TEST(StateFile, RoundTripsEveryField) {
  state st;
  st.Root = "/r/ünï";
  st.Game = "tab\there\nline";
  st.Built = "0123";
  st.Picked = std::vector<std::string>{"a", "<b>"};
  state back;
  ASSERT_TRUE(decodeState(encodeState(st), back));
  EXPECT_EQ(back.Root, st.Root);
  EXPECT_EQ(back.Game, st.Game);
  EXPECT_EQ(back.Built, st.Built);
  EXPECT_EQ(back.Picked, st.Picked);
}

// A folder's name holds whatever bytes it was made with: names that are not UTF-8 come back
// byte for byte, while UTF-8 is written as it always was.
TEST(StateFile, NamesThatAreNotUtf8ComeBackWhole) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs and what follows them; a plain literal would be cut at the first
  // one.
  const std::string names[] = {
      "/home/caf\xe9/trellic",               // Latin-1
      "\xff\xfe\x80",                        // no UTF-8 at all
      "/a/\xed\xa0\x80/b",                   // an encoded surrogate
      "cut short \xc3",                      // a sequence broken off
      "nul \0e9 and \0"s,                    // a NUL that looks like an escaped byte
      "typed \\udce9 and \\u0000e9",         // the escapes' text itself
      "\xef\xbf\xbd \xf0\x9f\x98\x80 \xe9",  // U+FFFD and a character beyond the BMP, then E9
  };
  for (const std::string& name : names) {
    state st;
    st.Root = name;
    st.Game = name + "/game";
    st.Built = name;
    st.Picked = std::vector<std::string>{name, "pc"};
    const std::string text = encodeState(st);
    // Walks the text character by character, with decodeRune setting n to the bytes it used. Only
    // an invalid result of length 1 fails, so a genuine U+FFFD, which takes three bytes, passes.
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
      const char32_t c = decodeRune(std::string_view(text).substr(i), n);
      ASSERT_FALSE(c == kInvalidRune && n == 1) << "the file is UTF-8: " << text;
    }
    state back;
    ASSERT_TRUE(decodeState(text, back)) << text;
    EXPECT_EQ(back.Root, st.Root) << text;
    EXPECT_EQ(back.Game, st.Game) << text;
    EXPECT_EQ(back.Built, st.Built) << text;
    EXPECT_EQ(back.Picked, st.Picked) << text;
  }
  state st;
  st.Root = "/home/caf\xe9/trellic";
  st.Game = "/home/caf\xc3\xa9/Grelt";
  EXPECT_NE(encodeState(st).find("\"root\": \"/home/caf\\udce9/trellic\",\n  \"game\": "
                                 "\"/home/caf\xc3\xa9/Grelt\","),
            std::string::npos)
      << encodeState(st);
}

// Keys match in any letter case, and a value of the wrong type is passed over alone: with root 5
// and GAME "g2", Root stays R and Game becomes g2. A syntax error changes nothing, so the unclosed
// object does not set r2. An explicit null does clear Picked.
TEST(StateFile, DamagedFilesKeepDefaults) {
  struct {
    const char* text;
    const char* root;
    const char* game;
    bool picked;
  } cases[] = {
      {"not json", "R", "G", true},
      {"", "R", "G", true},
      {"[1,2]", "R", "G", true},
      {R"({"root": 5, "GAME": "g2"})", "R", "g2", true},
      {R"({"Root": "r2", "picked": "x"})", "r2", "G", true},
      {R"({"picked": null})", "R", "G", false},
      {R"({"root": "r2")", "R", "G", true},
  };
  for (auto& c : cases) {
    state st;
    st.Root = "R";
    st.Game = "G";
    st.Picked = std::vector<std::string>{"p"};
    decodeState(c.text, st);
    EXPECT_EQ(st.Root, c.root) << c.text;
    EXPECT_EQ(st.Game, c.game) << c.text;
    EXPECT_EQ(st.Picked.has_value(), c.picked) << c.text;
  }
}

// Needs a sandbox without a state file for demo: the defaults are taken from HOME, and load must
// not create the file itself.
TEST(Load, FirstStartUsesDefaultsAndSavesOnlyWhenAsked) {
  App app;
  app.load(sampleManifest());
  EXPECT_EQ(app.scr, scrStart);
  EXPECT_EQ(app.st.Root, joinPath(home(), "trellic"));
  EXPECT_EQ(app.repoDir(), joinPath({home(), "trellic", "demo"}));
  EXPECT_EQ(app.stPath, configFile("demo"));
  EXPECT_TRUE(app.st.Game.empty());
  EXPECT_TRUE(app.found.empty());
  EXPECT_FALSE(app.st.Picked.has_value());
  EXPECT_EQ(app.accent, (color{0x11, 0x22, 0x33, 255}));
  EXPECT_FALSE(fileExists(app.stPath));

  app.save();
  EXPECT_EQ(readFile(app.stPath), encodeState(app.st));
  EXPECT_EQ(modeOf(app.stPath), 0644u);
  EXPECT_EQ(modeOf(dirName(app.stPath)), 0755u);
}

// The folder in the saved state wins while it holds GAME.EXE, then the game folder inside the
// build folder, then none. Each step removes the file that decided the one before.
TEST(Load, SettlesTheGameFolder) {
  auto root = freshDir("root");
  auto chosen = freshDir("chosen");
  writeFile(chosen / "GAME.EXE", "");
  writeFile(root / "demo" / "game" / "GAME.EXE", "");

  state saved;
  saved.Root = root.string();
  saved.Game = chosen.string();
  writeFile(configFile("demo"), encodeState(saved));
  App app;
  app.load(sampleManifest());
  EXPECT_EQ(app.st.Game, chosen.string());
  EXPECT_EQ(app.found, "The folder you chose before");

  std::filesystem::remove(chosen / "GAME.EXE");
  app.load(sampleManifest());
  EXPECT_EQ(app.st.Game, (root / "demo" / "game").string());
  EXPECT_EQ(app.found, "Already in the build folder");

  std::filesystem::remove(root / "demo" / "game" / "GAME.EXE");
  app.load(sampleManifest());
  EXPECT_EQ(app.st.Game, "");
  EXPECT_EQ(app.found, "");
}

// A home folder (so the default root) and a game folder named in another encoding: the next
// start finds both where they are, and with them the build.
TEST(Load, FoldersWhoseNamesAreNotUtf8AreFoundAgain) {
  const std::string realHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const auto home = freshDir("home") / "caf\xe9";
  const auto game = freshDir("games") / "Gr\xe9lt";
  std::filesystem::create_directories(home);
  writeFile(game / "GAME.EXE", "");
  testing_support::setEnv("HOME", home.c_str());
  // A state file left here would supply its own root, and the default one under HOME would go
  // untested.
  std::filesystem::remove(configFile("demo"));
  App first;
  first.load(sampleManifest());
  first.st.Game = game.string();
  first.save();
  // This is the default root plus the short name, so the second App reaches the done screen only
  // if it reads the root back byte for byte.
  writeFile(home / "trellic" / "demo" / "Demo (trellic).sh", "");

  App next;
  next.load(sampleManifest());
  testing_support::setEnv("HOME", realHome.c_str());
  EXPECT_EQ(next.st.Root, (home / "trellic").string());
  EXPECT_EQ(next.st.Game, game.string());
  EXPECT_EQ(next.found, "The folder you chose before");
  EXPECT_EQ(next.scr, scrDone);
}

// A manifest from the network may carry notes of any length: no more is kept than the screens
// can show, and a note of ordinary length is kept whole.
TEST(Load, KeepsOfANoteWhatTheScreensCanShow) {
  manifest m = sampleManifest();
  const std::string ordinary = "You need your own copy of the game. The build takes a minute.";
  std::string huge;
  while (huge.size() < 2'000'000) huge += "word \u00e9t\u00e9 ";
  m.Note = {{"default", huge}, {"windows", ordinary}};
  m.Choices = {{"pc", "This computer", huge}, {"3ds", "Nintendo 3DS", ordinary}};
  App app;
  app.load(m);
  EXPECT_EQ(app.m.Note["windows"], ordinary);
  EXPECT_EQ(app.m.Choices[1].Note, ordinary);
  // The limit counts characters, not bytes. Each repeat of the text has 9 characters in 11 bytes,
  // so 4096 characters are 455 repeats and one more letter, 5006 bytes, and no é is cut in half.
  for (const std::string* kept : {&app.m.Note["default"], &app.m.Choices[0].Note}) {
    EXPECT_EQ(toRunes(*kept).size(), 4096u);
    EXPECT_TRUE(huge.starts_with(*kept));
  }
}

TEST(Load, ABuildFolderWithLaunchersOpensTheDoneScreen) {
  auto root = freshDir("root");
  writeFile(root / "demo" / "Demo (trellic).sh", "");
  writeFile(root / "demo" / "Demo (trellic).log", "");
  state saved;
  saved.Root = root.string();
  writeFile(configFile("demo"), encodeState(saved));
  App app;
  app.load(sampleManifest());
  EXPECT_EQ(app.scr, scrDone);
  EXPECT_EQ(app.launchers,
            std::vector<std::string>{(root / "demo" / "Demo (trellic).sh").string()});
}

TEST(Load, ProjectsWithTheSameShortNameShareOneStateFile) {
  App a, b;
  a.load(sampleManifest("one/demo"));
  b.load(sampleManifest("two/demo/"));
  EXPECT_EQ(a.stPath, b.stPath);
  EXPECT_EQ(a.repoDir(), b.repoDir());
}

TEST(Load, SaveReplacesTheFileWhole) {
  App app;
  app.load(sampleManifest());
  // The old content is longer than the new state: writing over it without cutting it short would
  // leave x's at the end, and decoding would fail.
  writeFile(app.stPath, std::string(4096, 'x'));
  app.st.Built = "abc";
  app.save();
  state back;
  ASSERT_TRUE(decodeState(readFile(app.stPath), back));
  EXPECT_EQ(back.Built, "abc");
  for (auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(app.stPath).parent_path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// The pattern and the extension ignore letter case. The .bat, the .log and the name without an
// extension drop out, as does the folder ending in .sh. A space sorts before a dot, so the 3DS
// file comes first, and .command comes before .sh.
TEST(Launchers, MatchThePlayPatternAndTheSystemsExtensionsInByteOrder) {
  auto root = freshDir("root");
  for (const char* f : {"Demo (trellic).sh", "Demo (trellic) 3DS.SH", "Demo (trellic).bat",
                        "Demo (trellic).command", "Demo (trellic)", "Demo (trellic).log"}) {
    writeFile(root / "demo" / f, "");
  }
  std::filesystem::create_directories(root / "demo" / "Demo (trellic).d.sh");
  App app;
  app.load(sampleManifest());
  // Set after load, which fills in Root itself.
  app.st.Root = root.string();
  app.m.Play = "demo (TRELLIC)*";
  app.findLaunchers();
  std::vector<std::string> want;
  for (const char* f : {"Demo (trellic) 3DS.SH", "Demo (trellic).command", "Demo (trellic).sh"}) {
    want.push_back((root / "demo" / f).string());
  }
  EXPECT_EQ(app.launchers, want);
}

namespace {

// Only the project's newest log, by the time in its name, decides. One with an exit code line has
// ended, even with code 1; one without it brings the notice.
TEST(Load, AnInterruptedBuildIsNoticedFromItsLog) {
  const std::string notice =
      "The last build did not finish. Build again to carry on: finished steps are kept.";
  auto root = freshDir("root");
  state saved;
  saved.Root = root.string();
  const std::string stateText = encodeState(saved);
  writeFile(configFile("demo"), stateText);

  App app;
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, "") << "no log, no notice";

  // A build that ended, then a later one whose log stops mid-way.
  writeFile(root / "logs" / "demo-20250305-143012.log", "header\n\n== exit code 0 after 5s\n");
  // Cleared by hand before each load, so that a notice seen afterwards comes from that load.
  app.msg.clear();
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, "");
  writeFile(root / "logs" / "demo-20250306-101500.log", "header\nDownloading owner/demo (abc)\n");
  app.msg.clear();
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, notice);
  EXPECT_EQ(readFile(configFile("demo")), stateText) << "nothing is added to the state";

  // Another project's unfinished log says nothing about this one.
  writeFile(root / "logs" / "demo-20250307-080000.log", "header\n\n== exit code 1 after 9s\n");
  // The name begins with demo but not with demo-, so it must not be taken for the newest log of
  // demo.
  writeFile(root / "logs" / "demo2-20250308-080000.log", "header\n");
  app.msg.clear();
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, "");

  // While a run of this launcher is still stopping, its own open log is no interrupted build.
  writeFile(root / "logs" / "demo-20250309-080000.log", "header\n");
  {
    // The flag is changed under mu, and the block releases it before load is called.
    trellic::mutexLock lock(app.mu);
    app.running = true;
  }
  app.msg.clear();
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, "");
  {
    trellic::mutexLock lock(app.mu);
    app.running = false;
  }
}

}  // namespace
