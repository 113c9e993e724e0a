// Finding files by pattern: each "/"-separated part of a pattern is either a literal name,
// looked up with the file system's own case rules, or a wildcard matched against the folder's
// listing without regard to case.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/manifest.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "base/utf8.h"

namespace trellic {
namespace {

using runes = std::u32string_view;

// Reads one class character at p[i] (taking a backslash escape where escapes exist).
bool classChar(runes p, size_t& i, char32_t& c) {
  if (i >= p.size()) return false;
  if (p[i] == U'-' || p[i] == U']') return false;
  if (p[i] == U'\\' && !windows) {
    ++i;
    if (i >= p.size()) return false;
  }
  c = p[i++];
  return true;
}

// Matches `c` against the class starting after "[" at p[i]; leaves i after "]". False when
// the class is malformed.
bool matchClass(runes p, size_t& i, char32_t c, bool& matched) {
  bool negated = false;
  if (i < p.size() && p[i] == U'^') {
    negated = true;
    ++i;
  }
  bool inRange = false;
  int ranges = 0;
  for (;;) {
    if (i < p.size() && p[i] == U']' && ranges > 0) {
      ++i;
      break;
    }
    char32_t lo, hi;
    if (!classChar(p, i, lo)) return false;
    hi = lo;
    if (i < p.size() && p[i] == U'-') {
      ++i;
      if (!classChar(p, i, hi)) return false;
    }
    if (lo <= c && c <= hi) inRange = true;
    ++ranges;
  }
  matched = inRange != negated;
  return true;
}

// Whether the whole pattern is well formed.
bool validPattern(runes p) {
  size_t i = 0;
  while (i < p.size()) {
    if (p[i] == U'[') {
      ++i;
      bool m;
      if (!matchClass(p, i, 0, m)) return false;
    } else if (p[i] == U'\\' && !windows) {
      i += 2;
      if (i > p.size()) return false;
    } else {
      ++i;
    }
  }
  return true;
}

// Whether p[pi] (one element: a literal, "?" or a class) matches s[si]; advances pi past it.
bool matchOne(runes p, size_t& pi, char32_t c) {
  if (p[pi] == U'?') {
    ++pi;
    return true;
  }
  if (p[pi] == U'[') {
    ++pi;
    bool matched = false;
    return matchClass(p, pi, c, matched) && matched;
  }
  if (p[pi] == U'\\' && !windows) ++pi;
  return p[pi++] == c;
}

// Classic wildcard matching with one backtracking point: only the latest "*" ever needs to
// take one more character, so the time stays linear in the name for each "*".
bool matchFrom(runes p, runes s) {
  size_t pi = 0, si = 0;
  size_t starP = std::u32string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == U'*') {
      while (pi < p.size() && p[pi] == U'*') ++pi;
      starP = pi;
      starS = si;
      continue;
    }
    size_t next = pi;
    if (pi < p.size() && matchOne(p, next, s[si])) {
      pi = next;
      ++si;
      continue;
    }
    if (starP == std::u32string_view::npos) return false;
    pi = starP;
    si = ++starS;
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  return pi == p.size();
}

bool hasWildcard(std::string_view part) {
  return part.find_first_of("*?[") != std::string_view::npos;
}

std::vector<std::string> listNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(fsPath(dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(pathText(it->path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

void walk(const std::string& dir, const std::vector<std::string>& parts, size_t idx,
          std::vector<std::string>& out) {
  const std::string& part = parts[idx];
  std::vector<std::string> candidates;
  if (part == "..") {
    // A pattern never leads out of the folder it is given: manifests come from the network
    // in the catalog mode, and launchers found this way are started.
    return;
  }
  if (!hasWildcard(part)) {
    candidates.push_back(part);
  } else {
    std::string lowered = lowerText(part);
    for (std::string& n : listNames(dir)) {
      if (wildcardMatch(lowered, lowerText(n))) candidates.push_back(std::move(n));
    }
  }
  const bool last = idx + 1 == parts.size();
  for (const std::string& name : candidates) {
    std::string p = joinPath(dir, name);
    if (last) {
      if (fileExists(p)) out.push_back(p);
    } else if (isDir(p)) {
      walk(p, parts, idx + 1, out);
    }
  }
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  std::u32string p = toRunes(pattern), s = toRunes(name);
  if (!validPattern(p)) return false;
  return matchFrom(p, s);
}

std::vector<std::string> glob(const std::string& dir, const std::string& pattern) {
  std::string pat = pattern;
  if (windows) std::replace(pat.begin(), pat.end(), '\\', '/');
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t slash = pat.find('/', start);
    parts.push_back(
        pat.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::vector<std::string> out;
  walk(dir, parts, 0, out);
  return out;
}

}  // namespace trellic
