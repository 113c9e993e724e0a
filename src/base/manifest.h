#pragma once
// The game manifest: what turns the generic launcher into the installer of one game project,
// and the small file-matching helpers that recognise a game folder and find files by pattern.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "base/result.h"

namespace trellic {

// A further source archive: repository (owner/name), ref, and the folder under the root.
struct source {
  std::string Repo;
  std::string Ref;
  std::string Dir;
};

// A build target the user may tick.
struct choice {
  std::string ID;
  std::string Label;
  std::string Note;
};

// How to recognise and find the user's copy of the game.
struct gameInfo {
  std::string Name;
  std::vector<std::string> Files;
  std::string Steam;
  std::vector<std::string> Registry;
  std::string Get;
};

struct manifest {
  std::string Title;
  std::string Repo;
  std::string Accent;
  std::map<std::string, std::string> Note;
  gameInfo Game;
  std::vector<source> Sources;
  std::map<std::string, std::vector<std::string>> Setup;
  std::string Play;
  std::vector<choice> Choices;

  // The last element of Repo (trailing slashes ignored); "." when Repo is empty.
  std::string name() const;
  // The identifiers of the choices, in manifest order and each once, that occur in `ticked`.
  std::vector<std::string> picked(const std::vector<std::string>& ticked) const;
  // Whether `dir` is a folder of this game: non-empty and every entry of Files present.
  bool isGame(const std::string& dir) const;
  // The required files in words ("A or B and C").
  std::string filesText() const;
  // The game folder found through the registry values and the Steam libraries, with its
  // label ("Found on this computer", "Found in your Steam library"), or two empty texts.
  std::pair<std::string, std::string> findGame() const;
};

// Parses a manifest from JSON; the parser's message is returned unchanged.
Result<manifest> loadManifest(std::string_view json);

// The value under the running system's key when present (even empty), else "default", else
// the empty value.
template <class V>
V perOS(const std::map<std::string, V>& m);

// The accent rule: an optional leading "#", then a hexadecimal number of at most 32 bits;
// false (and `c` unchanged) for an empty or malformed text.
bool parseAccent(std::string_view text, color& c);

// Whether one alternative of the "files" entry `f` ("A|B") exists under `dir`.
bool hasFile(const std::string& dir, const std::string& f);

// The existing regular files under `dir` that match `pattern` ("/"-separated parts; wildcard
// parts "*", "?", "[...]" match names without regard to case), depth first, names ascending.
std::vector<std::string> glob(const std::string& dir, const std::string& pattern);

// Whether `name` matches the wildcard `pattern` (one path element); false when malformed.
bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace trellic

#include "base/stamps.h"

namespace trellic {

template <class V>
V perOS(const std::map<std::string, V>& m) {
  if (auto it = m.find(osName); it != m.end()) return it->second;
  if (auto it = m.find("default"); it != m.end()) return it->second;
  return V{};
}

}  // namespace trellic
