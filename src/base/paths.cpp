/*
 * Takes path text apart and rebuilds it by string work alone, and asks the disk only in `isDir`
 * and `fileExists`. Most functions first set aside the volume that `volumeLength` measures, so a
 * drive or share is never mistaken for a path element. `joinPath` and `dirName` pass their result
 * through `cleanPath`, which settles the final form. The Windows rules hang on the `windows` flag
 * at run time, so other systems treat "\" and "C:" as ordinary characters. No state is kept
 * between calls.
 */
#include "base/paths.h"

#include <system_error>

#include "base/stamps.h"
#include "base/utf8.h"

namespace trellic {
namespace fs = std::filesystem;

char pathSeparator() {
  return windows ? '\\' : '/';
}

bool isSeparator(char c) {
  return c == '/' || (windows && c == '\\');
}

namespace {

// Length of a Windows volume name at the start of `p` ("C:" or "\\host\share"), else 0.
size_t volumeLength(std::string_view p) {
  if (!windows) return 0;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'))) {
    return 2;
  }
  // A share needs two leading separators and then a host name; the test for "." keeps device paths
  // such as "\\.\x" out.
  if (p.size() >= 5 && isSeparator(p[0]) && isSeparator(p[1]) && !isSeparator(p[2]) &&
      p[2] != '.') {
    size_t n = 3;
    while (n < p.size() && !isSeparator(p[n])) ++n;
    // A host without a share is no volume: "\\host" and "\\host\" both give 0, while
    // "\\host\share\x" gives 12, the length of "\\host\share".
    if (n >= p.size() - 1) return 0;
    ++n;
    if (isSeparator(p[n])) return 0;
    while (n < p.size() && !isSeparator(p[n])) ++n;
    return n;
  }
  return 0;
}

}  // namespace

std::string cleanPath(std::string_view path) {
  const char sep = pathSeparator();
  size_t vol = volumeLength(path);
  std::string volume(path.substr(0, vol));
  if (windows) {
    for (char& c : volume) c = c == '/' ? '\\' : c;
  }
  std::string_view rest = path.substr(vol);
  if (rest.empty()) {
    if (vol > 1 && volume[1] != ':') return volume;  // UNC share
    // A bare drive means the current folder on that drive, so "C:" becomes "C:." and not the
    // drive's root.
    return volume + ".";
  }
  const bool rooted = isSeparator(rest[0]);
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSeparator(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !isSeparator(rest[j])) ++j;
    std::string_view elem = rest.substr(i, j - i);
    i = j;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // ".." removes the element before it, unless that is itself a kept "..". With nothing to
      // remove, a relative path keeps it ("a/../../b" gives "../b") and a rooted one drops it
      // ("/../a" gives "/a").
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
      }
      continue;
    }
    out.push_back(elem);
  }
  std::string result = volume;
  if (rooted) result += sep;
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) result += sep;
    result += out[k];
  }
  // Nothing followed the volume, as with "a/..", so "." stands for the current folder.
  if (result.size() == volume.size()) result += ".";
  return result;
}

std::string joinPath(const std::vector<std::string_view>& elems) {
  std::string joined;
  bool any = false;
  for (std::string_view e : elems) {
    // Skipping empty elements keeps a relative path relative: "" and "a" give "a", not "/a".
    if (e.empty()) continue;
    if (any) joined += pathSeparator();
    joined += e;
    any = true;
  }
  return any ? cleanPath(joined) : std::string();
}

std::string baseName(std::string_view p) {
  if (p.empty()) return ".";
  p = p.substr(volumeLength(p));
  while (!p.empty() && isSeparator(p.back())) p.remove_suffix(1);
  if (p.empty()) return std::string(1, pathSeparator());
  size_t i = p.size();
  while (i > 0 && !isSeparator(p[i - 1])) --i;
  return std::string(p.substr(i));
}

std::string dirName(std::string_view p) {
  size_t vol = volumeLength(p);
  size_t i = p.size();
  while (i > vol && !isSeparator(p[i - 1])) --i;
  // The slice still ends with its separator, which `cleanPath` drops unless it is the root: "a/b"
  // gives "a", "/a" gives "/". A trailing separator counts, so "a/b/" gives "a/b".
  std::string dir = cleanPath(p.substr(vol, i - vol));
  // A share on its own is already a folder and must not get a "." appended.
  if (dir == "." && vol > 2) return std::string(p.substr(0, vol));
  return std::string(p.substr(0, vol)) + dir;
}

std::string extension(std::string_view p) {
  for (size_t i = p.size(); i > 0; --i) {
    char c = p[i - 1];
    // Stops at the last element, so the dot in "a.b/c" is not taken for an extension.
    if (isSeparator(c)) break;
    if (c == '.') return std::string(p.substr(i - 1));
  }
  return "";
}

bool isAbsolutePath(std::string_view p) {
  if (!windows) return !p.empty() && p[0] == '/';
  size_t vol = volumeLength(p);
  if (vol > 2) return true;
  // "C:x" depends on the drive's current folder, so a drive counts only with a separator after it.
  return vol == 2 && p.size() > 2 && isSeparator(p[2]);
}

fs::path fsPath(std::string_view utf8) {
  // The char8_t string makes the library read the bytes as UTF-8; plain char would go through the
  // system's code page on Windows.
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string pathText(const fs::path& p) {
  std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// No file name holds a NUL byte, and the system calls would cut the path there and answer for
// another path.
static bool holdsNul(std::string_view p) {
  return p.find('\0') != std::string_view::npos;
}

bool isDir(std::string_view p) {
  if (holdsNul(p)) return false;
  std::error_code ec;
  return fs::is_directory(fsPath(p), ec);
}

bool fileExists(std::string_view p) {
  if (holdsNul(p)) return false;
  std::error_code ec;
  auto st = fs::status(fsPath(p), ec);
  // Devices and other special files count too; a link whose target is gone does not.
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b);
      ++i;
      continue;
    }
    size_t n = 0;
    char32_t c = decodeRune(s.substr(i), n);
    // The length tells an invalid byte (1) from a genuine U+FFFD in the text, which takes 3 bytes.
    if (c == kInvalidRune && n <= 1) {
      out += s[i];
      ++i;
      continue;
    }
    // The lower-case form may take a different number of bytes, so offsets into `s` do not hold
    // for the result.
    appendRune(out, lowerRune(c));
    i += n;
  }
  return out;
}

}  // namespace trellic
