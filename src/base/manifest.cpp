/*
 * Turns the JSON text of a manifest into a `manifest` and answers questions about the result.
 * `loadManifest` sends each known top-level field to a reader, whose error travels back through
 * `eachField` and ends the load. The other functions derive things from plain strings and loaded
 * fields: a folder name, the valid choices, whether a folder holds the game, and an accent colour.
 * An entry of Game.Files may hold alternatives split by "|"; one of them is enough for `hasFile`,
 * while `isGame` needs every entry.
 */
#include "base/manifest.h"

#include <set>

#include "base/json_read.h"
#include "base/paths.h"

namespace trellic {
using jsonread::json;

namespace {

Status readSource(const json& v, source& s) {
  return jsonread::eachField(v, {"repo", "ref", "dir"}, [&](std::string_view k, const json& x) {
    if (k == "repo") return jsonread::readString(x, "repo", s.Repo);
    if (k == "ref") return jsonread::readString(x, "ref", s.Ref);
    // Needs no test: `eachField` passes on only the listed keys, so this must be "dir". A key
    // added to the list needs its own test above, or it would land here.
    return jsonread::readString(x, "dir", s.Dir);
  });
}

Status readChoice(const json& v, choice& c) {
  return jsonread::eachField(v, {"id", "label", "note"}, [&](std::string_view k, const json& x) {
    if (k == "id") return jsonread::readString(x, "id", c.ID);
    if (k == "label") return jsonread::readString(x, "label", c.Label);
    return jsonread::readString(x, "note", c.Note);
  });
}

template <class T>
Status readList(const json& v, std::string_view key, std::vector<T>& out,
                Status (*one)(const json&, T&)) {
  // Cleared first so that a second matching key replaces the earlier list instead of adding to it.
  out.clear();
  if (v.is_null()) return {};
  if (!v.is_array())
    return Error("cannot read " + jsonread::typeName(v) + " into \"" + std::string(key) +
                 "\" (want list of objects)");
  for (const json& e : v) {
    T item;
    // A null element keeps its place as a default item; handing it to `one` would fail, since
    // `eachField` refuses anything but an object.
    if (!e.is_null()) {
      if (auto st = one(e, item); !st) return st;
    }
    out.push_back(std::move(item));
  }
  return {};
}

// Null is let through here because `eachField` would report it as an error; `g` then stays as it
// was.
Status readGame(const json& v, gameInfo& g) {
  if (v.is_null()) return {};
  return jsonread::eachField(v, {"name", "files", "steam", "registry", "get"},
                             [&](std::string_view k, const json& x) {
                               if (k == "name") return jsonread::readString(x, k, g.Name);
                               if (k == "files") return jsonread::readStrings(x, k, g.Files);
                               if (k == "steam") return jsonread::readString(x, k, g.Steam);
                               if (k == "registry") return jsonread::readStrings(x, k, g.Registry);
                               return jsonread::readString(x, k, g.Get);
                             });
}

Status readSetup(const json& v, std::map<std::string, std::vector<std::string>>& out) {
  out.clear();
  if (v.is_null()) return {};
  if (!v.is_object()) {
    return Error("cannot read " + jsonread::typeName(v) + " into \"setup\" (want object of lists)");
  }
  for (auto it = v.begin(); it != v.end(); ++it) {
    std::vector<std::string> args;
    if (auto st = jsonread::readStrings(it.value(), "setup", args); !st) return st;
    // A null value still leaves its key in the map, with an empty list.
    out[it.key()] = std::move(args);
  }
  return {};
}

}  // namespace

Result<manifest> loadManifest(std::string_view text) {
  auto doc = jsonread::parse(text);
  if (!doc) return doc.error();
  manifest m;
  Status st = jsonread::eachField(
      *doc, {"title", "repo", "accent", "note", "game", "sources", "setup", "play", "choices"},
      [&](std::string_view k, const json& x) -> Status {
        if (k == "title") return jsonread::readString(x, k, m.Title);
        if (k == "repo") return jsonread::readString(x, k, m.Repo);
        if (k == "accent") return jsonread::readString(x, k, m.Accent);
        if (k == "note") return jsonread::readStringMap(x, k, m.Note);
        if (k == "game") return readGame(x, m.Game);
        if (k == "sources") return readList<source>(x, k, m.Sources, readSource);
        if (k == "setup") return readSetup(x, m.Setup);
        if (k == "play") return jsonread::readString(x, k, m.Play);
        return readList<choice>(x, k, m.Choices, readChoice);
      });
  if (!st) return st.error();
  return m;
}

// The last part of Repo once trailing slashes are gone: "group/game//" gives "game", and an empty
// or all-slash Repo gives ".". `App` builds the state file's name and the build folder from it, so
// a change here would lose track of both.
std::string manifest::name() const {
  std::string_view r = Repo;
  while (!r.empty() && r.back() == '/') r.remove_suffix(1);
  if (r.empty()) return ".";
  size_t slash = r.rfind('/');
  return std::string(slash == std::string_view::npos ? r : r.substr(slash + 1));
}

// Walks Choices rather than `ticked`, so the result follows the manifest's order and unknown ids
// drop out. With choices a, b, a and ticked b, x, a it returns a, b; `seen` stops the second a.
std::vector<std::string> manifest::picked(const std::vector<std::string>& ticked) const {
  std::set<std::string> want(ticked.begin(), ticked.end());
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (const choice& c : Choices) {
    if (want.count(c.ID) && seen.insert(c.ID).second) out.push_back(c.ID);
  }
  return out;
}

namespace {

// Keeps empty parts, so there is always one more part than there are bars, and at least one.
std::vector<std::string> splitBar(const std::string& f) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = f.find('|', start);
    parts.push_back(f.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

}  // namespace

bool hasFile(const std::string& dir, const std::string& f) {
  for (const std::string& alt : splitBar(f)) {
    if (!glob(dir, alt).empty()) return true;
  }
  return false;
}

// An empty `dir` means no folder is known, as when no state was saved, and is refused before any
// lookup. If Game.Files is empty, any other `dir` passes.
bool manifest::isGame(const std::string& dir) const {
  if (dir.empty()) return false;
  for (const std::string& f : Game.Files) {
    if (!hasFile(dir, f)) return false;
  }
  return true;
}

// Alternatives differing only in case are named once, in their first spelling: "a.dat|A.DAT|b.dat"
// and "c.dat" give "a.dat or b.dat and c.dat".
std::string manifest::filesText() const {
  std::string out;
  for (size_t i = 0; i < Game.Files.size(); ++i) {
    std::set<std::string> seen;
    std::string words;
    for (const std::string& alt : splitBar(Game.Files[i])) {
      if (!seen.insert(lowerText(alt)).second) continue;
      if (!words.empty()) words += " or ";
      words += alt;
    }
    if (i) out += " and ";
    out += words;
  }
  return out;
}

// Leaves `c` alone on failure, so the caller keeps the colour it had.
bool parseAccent(std::string_view text, color& c) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char ch : text) {
    int d;
    if (ch >= '0' && ch <= '9') {
      d = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      d = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      d = ch - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Tested after each digit, so `v` can't overflow however long the text is.
    if (v > 0xFFFFFFFFull) return false;
  }
  // The casts keep the low byte of each shift: "#1e90ff" gives 0x1e, then 0x1e90 cut to 0x90, then
  // 0xff. With eight digits the top two are dropped.
  c = color{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), 255};
  return true;
}

}  // namespace trellic
