// Finding the game through real registry values and Steam's library list, with HKCU
// redirected to the test's own key.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "base/manifest.h"
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "platform/win32.h"
#include "support/registry_sandbox.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

using found = std::pair<std::string, std::string>;

// A registry key under the redirected HKCU, removed again at the end of the test.
class UserKey {
 public:
  // Opens or creates the key at once and holds it open for the object's lifetime, so a test has to
  // keep its UserKey alive until findGame has run.
  explicit UserKey(std::wstring path)
      : path_(std::move(path)), key_(testing_support::createUserKey(path_)) {}
  ~UserKey() {
    ::RegCloseKey(key_);
    // Deletion comes after the close because Windows keeps a deleted key around until its last
    // handle is gone.
    testing_support::deleteUserKey(path_);
  }
  // A copy would close the same handle and delete the same key a second time.
  UserKey(const UserKey&) = delete;
  UserKey& operator=(const UserKey&) = delete;
  void set(const std::wstring& name, const std::string& utf8) {
    testing_support::setString(key_, name, *os::toWide(utf8), REG_SZ);
  }

 private:
  // Must stay declared before key_: members are initialised in declaration order, and key_ is
  // opened from path_ after the argument has been moved into it.
  std::wstring path_;
  HKEY key_;
};

// Sets the file name and no place to search, so each test adds just the registry values or Steam
// folder it is about.
manifest grelt() {
  manifest m;
  m.Game.Files = {"GRELT.EXE"};
  return m;
}

std::string text(const fs::path& p) {
  return pathText(p);
}

TEST(FindGame, TakesTheFirstRegistryValueThatNamesTheGameCleaned) {
  fs::path empty = freshDir("empty");
  fs::path game = freshDir("Spiele ✓") / "Grelt";
  writeFile(game / "Grelt.exe", "");  // names on Windows are matched without regard to case
  UserKey key(L"Software\\Plenwick\\Grelt");
  key.set(L"Empty", text(empty));
  // Forward slashes and a trailing separator, as installers sometimes write them.
  std::string messy = text(game) + "\\";
  // Turns "C:\x\Grelt\" into "C:/x/Grelt/", the same folder in a spelling that findGame has to
  // normalise.
  for (char& c : messy) c = c == '\\' ? '/' : c;
  key.set(L"InstallDir", messy);

  manifest m = grelt();
  // The last part of each entry is the value's name. The first entry has no value behind it and
  // must be passed over; the second finds the folder although its root is written in lower case.
  m.Game.Registry = {
      "HKCU\\Software\\Plenwick\\Grelt\\Missing", "hkcu\\Software\\Plenwick\\Grelt\\InstallDir",
      "HKCU\\Software\\Plenwick\\Grelt\\Empty", "HKCU\\Software\\Plenwick\\Grelt\\InstallDir"};
  // The answer is the folder, not the executable, with backslashes and without the trailing
  // separator.
  EXPECT_EQ(m.findGame(), (found{text(game), "Found on this computer"}));
}

TEST(FindGame, LooksInTheSteamLibrariesThatSteamPathLists) {
  fs::path steam = freshDir("Steam");
  fs::path lib = freshDir("Bibliothek ✓");
  writeFile(lib / "steamapps" / "common" / "Grelt" / "GRELT.EXE", "");
  std::string doubled;
  // The library list escapes backslashes, so "C:\lib" has to be written as "C:\\lib".
  for (char c : text(lib)) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  writeFile(steam / "steamapps" / "libraryfolders.vdf",
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + doubled + "\"\n\t}\n}\n");
  UserKey key(L"Software\\Valve\\Steam");
  key.set(L"SteamPath", text(steam));

  std::vector<std::string> libs = steamLibraries();
  // Guards the indexing below. More than two libraries are accepted, but Steam's own folder must
  // come first and the listed one second.
  ASSERT_GE(libs.size(), 2u);
  EXPECT_EQ(libs[0], text(steam));
  EXPECT_EQ(libs[1], text(lib)) << "doubled backslashes come out single";

  manifest m = grelt();
  // The folder's name below steamapps\common. No registry entries are set yet, so the library is
  // the only source that can answer.
  m.Game.Steam = "Grelt";
  EXPECT_EQ(m.findGame(),
            (found{text(lib / "steamapps" / "common" / "Grelt"), "Found in your Steam library"}));
  // A registry value that names the game wins over the library.
  fs::path installed = freshDir("installed");
  writeFile(installed / "GRELT.EXE", "");
  UserKey own(L"Software\\Plenwick\\Grelt");
  own.set(L"InstallDir", text(installed));
  m.Game.Registry = {"HKCU\\Software\\Plenwick\\Grelt\\InstallDir"};
  EXPECT_EQ(m.findGame(), (found{text(installed), "Found on this computer"}));
}

TEST(FindGame, AFolderWithoutTheGamesFilesIsNotTheGame) {
  fs::path dir = freshDir("other");
  writeFile(dir / "README.TXT", "");
  UserKey key(L"Software\\Plenwick\\Grelt");
  key.set(L"InstallDir", text(dir));
  manifest m = grelt();
  m.Game.Registry = {"HKCU\\Software\\Plenwick\\Grelt\\InstallDir"};
  // The value exists and names a real folder, yet without GRELT.EXE in it the result is a pair of
  // empty strings.
  EXPECT_EQ(m.findGame(), found{});
}

}  // namespace
