// Finding the user's copy of the game: registry values first, then the Steam libraries.
#include "base/manifest.h"
#include "base/paths.h"
#include "dialogs/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace trellic {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Each pair of backslashes gives one, taken from the left, and a single one stays: two in a row
// become one, three become two.
std::string undoubleBackslashes(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
  }
  return out;
}

}  // namespace

// Scans for `"path"`, white space, `"folder"` (the library list file's entries), left to right
// without overlaps.
std::vector<std::string> vdfPaths(std::string_view text) {
  static constexpr std::string_view key = "\"path\"";
  std::vector<std::string> out;
  size_t pos = 0;
  while ((pos = text.find(key, pos)) != std::string_view::npos) {
    size_t i = pos + key.size();
    size_t ws = i;
    while (i < text.size() && isSpace(text[i])) ++i;
    // At least one white space character must part the key from the opening quote, so "path""D:"
    // is passed over.
    if (i == ws || i >= text.size() || text[i] != '"') {
      ++pos;
      continue;
    }
    size_t close = text.find('"', i + 1);
    // A value that is never closed or is empty gives no folder; the search goes on one byte
    // further.
    if (close == std::string_view::npos || close == i + 1) {
      ++pos;
      continue;
    }
    out.push_back(undoubleBackslashes(text.substr(i + 1, close - i - 1)));
    // Resuming after the closing quote keeps the value's own text from being matched as a key. In
    // "path" "D:" the value's quotes are at 7 and 10, so the next search starts at 11.
    pos = close + 1;
  }
  return out;
}

std::vector<std::string> steamLibraries() {
  std::vector<std::string> roots = {
      regValue("HKCU\\Software\\Valve\\Steam\\SteamPath"),
      regValue("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam\\InstallPath"),
      "C:\\Program Files (x86)\\Steam"};
  for (std::string& r : extraSteamRoots()) roots.push_back(std::move(r));
  std::vector<std::string> libs;
  for (const std::string& root : roots) {
    // A registry value that came back empty, or a folder that is gone, drops out here.
    if (root.empty() || !isDir(root)) continue;
    // The root is a library itself and goes ahead of those its list names; it stays even when the
    // list can't be read.
    libs.push_back(root);
    auto vdf = readWholeFile(joinPath({root, "steamapps", "libraryfolders.vdf"}));
    if (!vdf) continue;
    for (std::string& p : vdfPaths(*vdf)) libs.push_back(std::move(p));
  }
  return libs;
}

// Gives the folder and the words that say where it was found, both empty when nothing passes
// isGame. A registry value that fails the check doesn't end the search.
std::pair<std::string, std::string> manifest::findGame() const {
  for (const std::string& entry : Game.Registry) {
    std::string v = regValue(entry);
    if (v.empty()) continue;
    std::string dir = cleanPath(v);
    if (isGame(dir)) return {dir, "Found on this computer"};
  }
  if (Game.Steam.empty()) return {};
  for (const std::string& lib : steamLibraries()) {
    std::string dir = joinPath({lib, "steamapps", "common", Game.Steam});
    if (isGame(dir)) return {dir, "Found in your Steam library"};
  }
  return {};
}

}  // namespace trellic
