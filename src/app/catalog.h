#pragma once
// The catalog of projects the launcher offers when it starts without a game of its own.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace trellic {

// One row of the catalog.
struct entry {
  std::string Repo;
  std::string Title;
  std::string Platform;
};

// The catalog: its decoding, the platform tabs (most frequent first, ties in order of first
// appearance), and whether a project's saved state records a finished build.
Result<std::vector<entry>> decodeCatalog(std::string_view text);
std::vector<std::string> platforms(const std::vector<entry>& games);
bool built(const std::string& repo);

}  // namespace trellic
