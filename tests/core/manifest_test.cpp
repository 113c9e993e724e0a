/*
 * Checks the manifest from parsing to use: JSON text becomes a manifest or an error, and the
 * values read from it then drive the name, the per-system lookup, the choices, the accent colour
 * and the recognition of a game folder. That last step rests on the glob and wildcard functions,
 * which have tables of their own here. The tests that need real files build them in fresh sandbox
 * folders, so they share no state.
 */
#include "base/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/embedded.h"
#include "base/paths.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::writeFile;

namespace {

// Strips the root and the slash after it, so tables can list short names. Each path must start
// with the root and be longer than it; a path equal to the root would make substr throw.
std::vector<std::string> relative(const std::filesystem::path& root,
                                  const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.substr(root.string().size() + 1));
  return out;
}

}  // namespace

TEST(Manifest, EmbeddedInstanceHasTheGamesData) {
  // The manifest compiled into the program goes through the same parser as any other text, so a
  // broken edit to it shows up here.
  auto m = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
  ASSERT_TRUE(m.ok()) << m.error().text();
  EXPECT_EQ(m->Title, "Grelt");
  EXPECT_EQ(m->Game.Name, "Grelt");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(m->Repo.rfind("plenwick/", 0), 0u);
  EXPECT_EQ(m->Accent, "#AA0000");
  EXPECT_EQ(m->Game.Files, std::vector<std::string>{"GRELT.EXE"});
  EXPECT_TRUE(m->Game.Steam.empty());
  EXPECT_TRUE(m->Game.Registry.empty());
  ASSERT_EQ(m->Sources.size(), 1u);
  EXPECT_EQ(m->Sources[0].Ref, "main");
  // The source's folder is its repository name without the owner, so the two have to change
  // together.
  EXPECT_EQ("plenwick/" + m->Sources[0].Dir, m->Sources[0].Repo);
  EXPECT_EQ(m->Setup.at("windows"),
            (std::vector<std::string>{"powershell", "-NoProfile", "-ExecutionPolicy", "Bypass",
                                      "-File", "tools\\setup.ps1", "-Yes", "-Game", "{game}",
                                      "-Targets", "{choices}"}));
  EXPECT_EQ(m->Setup.at("default"),
            (std::vector<std::string>{"bash", "setup.sh", "--yes", "--game-dir", "{game}",
                                      "--targets", "{choices}"}));
  EXPECT_EQ(m->Play, "Grelt (trellic).*");
  ASSERT_EQ(m->Choices.size(), 2u);
  EXPECT_EQ(m->Choices[0].ID, "pc");
  EXPECT_EQ(m->Choices[0].Label, "This computer");
  EXPECT_EQ(m->Choices[0].Note, "Windows, Linux or macOS, in a window");
  EXPECT_EQ(m->Choices[1].ID, "3ds");
  EXPECT_EQ(m->Choices[1].Label, "Nintendo 3DS");
  EXPECT_EQ(m->Choices[1].Note, ".3dsx for the Homebrew Launcher · Docker, 2.1 GB");
  EXPECT_NE(m->Note.at("windows").find("GRELT.EXE"), std::string::npos);
  EXPECT_NE(m->Note.at("default").find("GRELT.EXE"), std::string::npos);
  EXPECT_EQ(m->filesText(), "GRELT.EXE");
}

TEST(Manifest, KeysMatchWithoutCaseAndUnknownKeysAreIgnored) {
  auto m = loadManifest(R"({"TITLE":"A","Repo":"o/n","extra":[1,2],"GAME":{"Files":["x"]},
                            "Choices":[{"ID":"a","LABEL":"b"}]})");
  ASSERT_TRUE(m.ok()) << m.error().text();
  EXPECT_EQ(m->Title, "A");
  EXPECT_EQ(m->Repo, "o/n");
  EXPECT_EQ(m->Game.Files, std::vector<std::string>{"x"});
  EXPECT_EQ(m->Choices.at(0).ID, "a");
  EXPECT_EQ(m->Choices.at(0).Label, "b");
}

// One wrong type, however deep, rejects the whole text instead of leaving a default in that field.
// Valid JSON whose top level is an array fails too, as does empty text.
TEST(Manifest, WrongTypeOrBadJsonFailsTheWholeParse) {
  for (const char* text :
       {R"({"title": 3})", R"({"game": {"files": "GRELT.EXE"}})",
        R"({"setup": {"default": "bash"}})", R"({"choices": {}})", "{", "[1,2]", ""}) {
    auto m = loadManifest(text);
    EXPECT_FALSE(m.ok()) << text;
    if (!m.ok()) {
      EXPECT_FALSE(m.error().text().empty());
    }
  }
}

// Trailing slashes are dropped before the last element is taken, so "a/b/c//" gives "c". An empty
// repository gives "." and not an empty name.
TEST(Manifest, NameIsTheLastElementOfRepo) {
  struct {
    const char* repo;
    const char* name;
  } cases[] = {{"owner/name", "name"},
               {"owner/name/", "name"},
               {"", "."},
               {"solo", "solo"},
               {"a/b/c//", "c"}};
  for (auto& c : cases) {
    manifest m;
    m.Repo = c.repo;
    EXPECT_EQ(m.name(), c.name) << c.repo;
  }
}

TEST(Manifest, PerOSTakesTheSystemKeyEvenWhenEmptyElseDefault) {
  // The presence of the system's key decides, not its value: the empty string stored under it wins
  // over "d". That lets a manifest switch something off for one system while the others keep the
  // default.
  std::map<std::string, std::string> both{{osName, ""}, {"default", "d"}};
  EXPECT_EQ(perOS(both), "");
  std::map<std::string, std::string> onlyDefault{{"default", "d"}, {"plan9", "p"}};
  EXPECT_EQ(perOS(onlyDefault), "d");
  std::map<std::string, std::string> neither{{"plan9", "p"}};
  EXPECT_EQ(perOS(neither), "");
}

TEST(Manifest, PickedKeepsManifestOrderOnceAndDropsStrays) {
  manifest m;
  m.Choices = {{"pc", "", ""}, {"3ds", "", ""}, {"vita", "", ""}};
  // The result follows the order of Choices, not of the request, so asking for 3ds and pc gives pc
  // first. An unknown id vanishes and a repeated one counts once.
  EXPECT_EQ(m.picked({"3ds", "pc"}), (std::vector<std::string>{"pc", "3ds"}));
  EXPECT_EQ(m.picked({"x", "vita", "vita"}), (std::vector<std::string>{"vita"}));
  EXPECT_TRUE(m.picked({}).empty());
}

// The text is one optional # and a hexadecimal number of at most 32 bits, of which the low 24 give
// the colour. So "12AA0000" loses its 12 and becomes 170, 0, 0, "#1" is blue 1, and "#100000000"
// is too large. Alpha stays 255 throughout.
TEST(Manifest, AccentRule) {
  struct {
    const char* text;
    bool ok;
    color want;
  } cases[] = {
      {"#AA0000", true, {170, 0, 0, 255}},
      {"aa0000", true, {170, 0, 0, 255}},
      {"#aA0000", true, {170, 0, 0, 255}},
      {"12AA0000", true, {170, 0, 0, 255}},
      {"#FFFFFFFF", true, {255, 255, 255, 255}},
      {"#1", true, {0, 0, 1, 255}},
      {"", false, {}},
      {"#", false, {}},
      {"#GG0000", false, {}},
      {"#AA 000", false, {}},
      {"#100000000", false, {}},
      {"##AA0000", false, {}},
  };
  for (auto& c : cases) {
    // Preset to a colour no row expects, so a rejected text can be seen to leave the caller's
    // value untouched.
    color got{208, 52, 44, 255};
    EXPECT_EQ(parseAccent(c.text, got), c.ok) << c.text;
    const color want = c.ok ? c.want : color{208, 52, 44, 255};
    EXPECT_EQ(got, want) << c.text;
  }
}

TEST(Manifest, FilesTextJoinsAlternativesAndEntries) {
  manifest m;
  m.Game.Files = {"GAME.EXE|game.exe|Game.dat", "DATA/*.PAK"};
  // Alternatives that differ only in case are named once, in the first spelling: game.exe
  // disappears behind GAME.EXE.
  EXPECT_EQ(m.filesText(), "GAME.EXE or Game.dat and DATA/*.PAK");
  m.Game.Files = {};
  EXPECT_EQ(m.filesText(), "");
  // Letters of every script pair up by Unicode's mapping: Vietnamese, a Latin digraph in its
  // three forms, Georgian Mtavruli and Mkhedruli, Armenian.
  m.Game.Files = {"\u1ea4Y.EXE|\u1ea5y.exe", "\u01c4AK.DAT|\u01c6ak.dat|\u01c5ak.dat",
                  "\u1c92\u1ca0\u1c94.DAT|\u10d2\u10e0\u10d4.dat", "\u0531.PAK|\u0561.pak|B.PAK"};
  EXPECT_EQ(m.filesText(),
            "\u1ea4Y.EXE and \u01c4AK.DAT and \u1c92\u1ca0\u1c94.DAT and \u0531.PAK or B.PAK");
}

// Each entry of Files has to be met, and any one of its alternatives between bars is enough. The
// literal-case checks expect a file system that tells upper from lower case.
TEST(Manifest, IsGame) {
  auto dir = freshDir("game");
  writeFile(dir / "GRELT.EXE", "");
  writeFile(dir / "data" / "one.pak", "");
  manifest m;
  EXPECT_FALSE(m.isGame(""));
  EXPECT_TRUE(m.isGame("/no/such/folder")) << "no files: any non-empty path";
  m.Game.Files = {"GRELT.EXE"};
  EXPECT_FALSE(m.isGame(""));
  EXPECT_TRUE(m.isGame(dir.string()));
  m.Game.Files = {"grelt.exe"};
  EXPECT_FALSE(m.isGame(dir.string())) << "a literal name keeps the file system's case rules";
  m.Game.Files = {"grelt.ex?"};
  EXPECT_TRUE(m.isGame(dir.string())) << "a wildcard matches without regard to case";
  writeFile(dir / "\u1ea5y \u10d2\u10e0\u10d4.dat", "");
  m.Game.Files = {"\u1ea4Y \u1c92\u1ca0\u1c94.*"};
  EXPECT_TRUE(m.isGame(dir.string())) << "in every script";
  m.Game.Files = {"MISSING|GRELT.EXE", "DATA/*.PAK|x"};
  EXPECT_FALSE(m.isGame(dir.string())) << "DATA is a literal and the folder is data";
  // Only the part with the wildcard ignores case, so *.PAK finds one.pak once the folder is
  // spelled as on disk.
  m.Game.Files = {"MISSING|GRELT.EXE", "data/*.PAK"};
  EXPECT_TRUE(m.isGame(dir.string()));
  m.Game.Files = {"MISSING|"};
  EXPECT_FALSE(m.isGame(dir.string())) << "an empty alternative names the folder itself";
}

TEST(Glob, WalksDepthFirstInNameOrderAndReturnsOnlyFiles) {
  auto root = freshDir("glob");
  for (const char* f : {"b/x.txt", "a/y.txt", "a/x.TXT", "a/sub/x.txt", "c.txt", "C2.TXT"}) {
    writeFile(root / f, "");
  }
  // A folder whose name fits *.txt, to show that matches which are not files are left out.
  std::filesystem::create_directories(root / "a" / "dir.txt");
  struct {
    std::string pattern;
    std::vector<std::string> want;
  } cases[] = {
      {"*/*.txt", {"a/x.TXT", "a/y.txt", "b/x.txt"}},
      {"a/*.txt", {"a/x.TXT", "a/y.txt"}},
      {"a/*", {"a/x.TXT", "a/y.txt"}},
      {"*.TXT", {"C2.TXT", "c.txt"}},
      {"[ab]/x.*", {"a/x.TXT", "b/x.txt"}},
      {"[^a]/x.*", {"b/x.txt"}},
      {"?/?.txt", {"a/x.TXT", "a/y.txt", "b/x.txt"}},
      {"a/sub", {}},
      {"a", {}},
      {"a//y.txt", {"a/y.txt"}},
      {"a/[", {}},
      {"a/[]", {}},
      {"a/[z-", {}},
      {"c.txt", {"c.txt"}},
      {"*/*/x.txt", {"a/sub/x.txt"}},
      {"nope/*", {}},
      {"a/../c.txt", {}},
      {"*/../../*", {}},
      {"./c.txt", {"c.txt"}},
      {std::string("..\0/*", 5), {}},
      {std::string("c.txt\0", 6), {}},
  };
  // Patterns that climb with .. find nothing, even where the target exists, while a "." or a
  // doubled slash is harmless. The two rows built with an explicit length keep their NUL byte,
  // which a plain literal would cut off, and must find nothing either.
  for (auto& c : cases) {
    EXPECT_EQ(relative(root, glob(root.string(), c.pattern)), c.want) << c.pattern;
  }
}

TEST(Glob, WildcardMatchTable) {
  struct {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"*", "", true},       {"*", "abc", true},   {"a*c", "abbbc", true},  {"a*c", "abd", false},
      {"?", "é", true},      {"??", "é", false},   {"[a-c]", "b", true},    {"[a-c]", "d", false},
      {"[^a-c]", "d", true}, {"[a-c", "a", false}, {"[", "[", false},       {"\\*", "*", true},
      {"\\*", "a", false},   {"[\\]]", "]", true}, {"*.[ch]", "x.h", true}, {"a[", "a", false},
      {"[-a]", "-", false},  {"[]a]", "a", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.want) << c.pattern << " vs " << c.name;
  }
}
