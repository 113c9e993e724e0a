// The catalog mode: the embedded list of projects, the platform tabs' order, and entering the
// picker.
#include <algorithm>

#include "app/app.h"
#include "base/json_read.h"
#include "base/stamps.h"
#include "platform/files.h"

namespace trellic {
using jsonread::json;

// One bad element fails the whole catalog: the first error returns at once and the entries read so
// far are dropped.
Result<std::vector<entry>> decodeCatalog(std::string_view text) {
  auto doc = jsonread::parse(text);
  if (!doc) return doc.error();
  if (!doc->is_array()) {
    return Error("cannot read " + jsonread::typeName(*doc) +
                 " as the catalog (want list of objects)");
  }
  std::vector<entry> games;
  for (const json& v : *doc) {
    entry e;
    // A null element passes and becomes an entry with three empty fields, so list indexes keep
    // matching the array's positions.
    if (!v.is_null() && !v.is_object()) {
      return Error("cannot read " + jsonread::typeName(v) + " as a catalog entry (want object)");
    }
    if (!v.is_null()) {
      Status st = jsonread::eachField(v, {"repo", "title", "platform"},
                                      [&](std::string_view k, const json& x) {
                                        if (k == "repo") return jsonread::readString(x, k, e.Repo);
                                        if (k == "title")
                                          return jsonread::readString(x, k, e.Title);
                                        // Platform is the fall-through: a key added to the list
                                        // above needs its own branch before this, or its value
                                        // lands here.
                                        return jsonread::readString(x, k, e.Platform);
                                      });
      if (!st) return st.error();
    }
    games.push_back(std::move(e));
  }
  return games;
}

// Platforms A, B, B, C count as A1, B2, C1 and come out as B, A, C.
std::vector<std::string> platforms(const std::vector<entry>& games) {
  std::vector<std::pair<std::string, int>> counts;
  for (const entry& e : games) {
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == e.Platform; });
    if (it == counts.end()) {
      counts.emplace_back(e.Platform, 1);
    } else {
      ++it->second;
    }
  }
  // The sort must be stable, since the counts stand in order of first appearance and ties have to
  // keep it.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> out;
  for (auto& c : counts) out.push_back(std::move(c.first));
  return out;
}

// A state file that is missing, unreadable or not valid JSON counts as not built.
bool built(const std::string& repo) {
  manifest probe;
  probe.Repo = repo;
  auto text = readWholeFile(statePath(probe.name()));
  if (!text) return false;
  state st;
  return decodeState(*text, st) && !st.Built.empty();
}

void App::toPicker() {
  m = manifest{};
  scr = scrPick;
  msg.clear();
  accent = defaultAccent;
  title = "Trellic launcher " + version;
  // One flag per entry even when the catalog was replaced after start-up.
  isBuilt.assign(games ? games->size() : 0, false);
  // Without a catalog `isBuilt` is empty, so `games` is not dereferenced; otherwise this reads one
  // state file per entry.
  for (size_t i = 0; i < isBuilt.size(); ++i) isBuilt[i] = built((*games)[i].Repo);
}

}  // namespace trellic
