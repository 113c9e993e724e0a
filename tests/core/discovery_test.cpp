/*
 * Checks how a game folder is discovered: quoted path values are pulled out of Steam library text,
 * a manifest with nothing useful to search for gives an empty pair, and a Steam tree built in the
 * sandbox home is found through its library file. The last test plants that tree in the shared
 * home and removes it at the end, since it would change the search for whatever runs afterwards.
 */
#include <gtest/gtest.h>

#include "base/manifest.h"
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::sandboxRoot;
using testing_support::writeFile;

TEST(Discovery, LibraryFileEntries) {
  struct {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"\"path\"\t\t\"D:\\\\Games\\\\Steam\"", {"D:\\Games\\Steam"}},
      {"\"libraryfolders\" {\n \"0\" {\n  \"path\"  \"/a\"\n }\n \"1\" { \"path\" \"/b\" }\n}",
       {"/a", "/b"}},
      {"\"Path\" \"/a\"", {}},
      {"\"path\"\"/a\"", {}},
      {"\"path\" \"\"", {}},
      {"\"path\" \"/a\" \"path\"\n\"/b\"", {"/a", "/b"}},
      {"\"path\" \"unterminated", {}},
      {"", {}},
  };
  for (auto& c : cases) EXPECT_EQ(vdfPaths(c.text), c.want) << c.text;
}

TEST(Discovery, NothingToSearchFindsNothing) {
  manifest m;
  m.Game.Files = {"GAME.EXE"};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{}));
  // Entries that lead nowhere, even one without a backslash to split at, give the same empty pair
  // and no error.
  m.Game.Registry = {"HKCU\\Software\\Demo\\Path", "nobackslash", "hkcu\\x\\y"};
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{}));
}

TEST(Discovery, FindsTheGameInASteamLibraryListedByTheSteamRoot) {
  auto home = sandboxRoot() / "home";
  auto steam = home / ".steam" / "steam";
  auto lib = freshDir("library");
  writeFile(lib / "steamapps" / "common" / "Demo Game" / "GAME.EXE", "");
  writeFile(steam / "steamapps" / "libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
                "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib.string() + "/\"\n\t}\n}\n");
  auto libs = steamLibraries();
  // The indexing below needs three entries; more may follow from other roots.
  ASSERT_GE(libs.size(), 3u);
  EXPECT_EQ(libs[0], steam.string()) << "the root itself comes first";
  EXPECT_EQ(libs[1], steam.string()) << "then what its file lists, repeats kept";
  EXPECT_EQ(libs[2], lib.string() + "/");

  manifest m;
  m.Game.Files = {"GAME.EXE"};
  m.Game.Steam = "Demo Game";
  // The listed library ends in a slash, yet the folder found has no doubled one.
  EXPECT_EQ(m.findGame(), (std::pair<std::string, std::string>{
                              (lib / "steamapps" / "common" / "Demo Game").string(),
                              "Found in your Steam library"}));
  m.Game.Steam = "";
  EXPECT_EQ(m.findGame().first, "") << "an empty steam name skips the libraries";
  std::filesystem::remove_all(home / ".steam");
}
