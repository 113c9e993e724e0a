#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app.h"
#include "base/paths.h"
#include "platform/folders.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::sandboxRoot;
using testing_support::writeFile;

namespace {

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

TEST(Launchers, MatchThePlayPatternAndTheSystemsExtensionsInByteOrder) {
  auto root = freshDir("root");
  for (const char* f : {"Demo (trellic).sh", "Demo (trellic) 3DS.SH", "Demo (trellic).bat",
                        "Demo (trellic).command", "Demo (trellic)", "Demo (trellic).log"}) {
    writeFile(root / "demo" / f, "");
  }
  std::filesystem::create_directories(root / "demo" / "Demo (trellic).d.sh");
  App app;
  app.load(sampleManifest());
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
  writeFile(root / "logs" / "demo2-20250308-080000.log", "header\n");
  app.msg.clear();
  app.load(sampleManifest());
  EXPECT_EQ(app.msg, "");

  // While a run of this launcher is still stopping, its own open log is no interrupted build.
  writeFile(root / "logs" / "demo-20250309-080000.log", "header\n");
  {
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
