// The saved state of a game project: one small JSON file per project, and `load`, which puts a
// manifest into the record, restores the state and settles the game folder and first screen.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "base/json_read.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/lock.h"
#include "runner/logs.h"

namespace trellic {
using jsonread::json;

namespace {

constexpr const char* hex = "0123456789abcdef";

// A JSON string as the state file writes it: "<", ">" and "&" escaped so the file is safe to
// embed in HTML.
//
// A folder's name may hold bytes that are not UTF-8 (made in another encoding), and the system
// takes the name as it is, so they are kept: each is written as a lone surrogate, U+DC80 to
// U+DCFF ("\udce9" for the byte E9), the convention known as the surrogate escape. JSON's
// grammar allows the escape and no UTF-8 text gives it, while valid UTF-8 is written as it
// always was, so a file of UTF-8 names reads in older launchers as before.
void quote(std::string& out, std::string_view s) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
        case '>':
        case '&':
        default:
          if (b < 0x20 || b == '<' || b == '>' || b == '&') {
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    size_t n = 0;
    char32_t c = decodeRune(s.substr(i), n);
    if (c == 0x2028 || c == 0x2029) {
      out += c == 0x2028 ? "\\u2028" : "\\u2029";
    } else if (c == kInvalidRune && n == 1) {
      out += "\\udc";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the escape "\uXXXX" at `text[i]`, or -1.
long escapedUnit(std::string_view text, size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int d = hexValue(text[k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The JSON reader refuses lone surrogates, so before it reads the file each escaped byte
// becomes a NUL followed by the byte in two hex digits, and a NUL of the text itself a NUL
// followed by "00": no name of a file holds a NUL, and `restoreBytes` undoes both exactly.
std::string markEscapedBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!inString || c != '\\') {
      if (c == '"') inString = !inString;
      out += c;
      ++i;
      continue;
    }
    const long unit = escapedUnit(text, i);
    size_t len = unit >= 0 ? 6 : 2;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A surrogate pair stands for one character: both halves stay.
      const long low = escapedUnit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) len = 12;
    } else if ((unit >= 0xDC80 && unit <= 0xDCFF) || unit == 0) {
      out += "\\u0000";
      out += hex[(unit >> 4) & 15];
      out += hex[unit & 15];
      i += len;
      continue;
    }
    len = std::min(len, text.size() - i);
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

// Undoes `markEscapedBytes` in one string the reader gave.
void restoreBytes(std::string& s) {
  if (s.find('\0') == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const int hi = i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
    if (s[i] == '\0' && hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  s = std::move(out);
}

// Reads a string of the state file, its escaped bytes restored.
void readText(const json& v, std::string_view key, std::string& out) {
  if (jsonread::readString(v, key, out)) restoreBytes(out);
}

// More code points than the start screen's lines of the note, or a choice's line, show at any
// size. A manifest from the network may carry notes of any length; what lies beyond this is
// never shown, and keeping it would have every frame wrap and measure it.
constexpr std::size_t shownRunes = 4096;

void keepShowable(manifest& m) {
  auto cut = [](std::string& s) {
    if (s.size() > shownRunes) s = std::string(firstRunes(s, shownRunes));
  };
  for (auto& entry : m.Note) cut(entry.second);
  for (choice& c : m.Choices) cut(c.Note);
}

}  // namespace

std::string encodeState(const state& st) {
  std::string out = "{\n  \"root\": ";
  quote(out, st.Root);
  out += ",\n  \"game\": ";
  quote(out, st.Game);
  out += ",\n  \"built\": ";
  quote(out, st.Built);
  out += ",\n  \"picked\": ";
  if (!st.Picked) {
    out += "null";
  } else if (st.Picked->empty()) {
    out += "[]";
  } else {
    out += "[";
    for (size_t i = 0; i < st.Picked->size(); ++i) {
      out += i ? ",\n    " : "\n    ";
      quote(out, (*st.Picked)[i]);
    }
    out += "\n  ]";
  }
  out += "\n}";
  return out;
}

bool decodeState(std::string_view text, state& st) {
  auto doc = jsonread::parse(markEscapedBytes(text));
  if (!doc) return false;
  if (!doc->is_object()) return true;  // valid JSON of another shape: nothing to take
  (void)jsonread::eachField(*doc, {"root", "game", "built", "picked"},
                            [&](std::string_view k, const json& v) -> Status {
                              // A value of the wrong type leaves just that field as it was.
                              if (k == "root") readText(v, k, st.Root);
                              if (k == "game") readText(v, k, st.Game);
                              if (k == "built") readText(v, k, st.Built);
                              if (k == "picked") {
                                if (v.is_null()) {
                                  st.Picked.reset();
                                } else {
                                  std::vector<std::string> list;
                                  if (jsonread::readStrings(v, k, list)) {
                                    for (std::string& id : list) restoreBytes(id);
                                    st.Picked = std::move(list);
                                  }
                                }
                              }
                              return {};
                            });
  return true;
}

std::string statePath(const std::string& name) {
  auto cfg = configDir();
  std::string base = cfg ? *cfg : home();
  return joinPath({base, "trellic-launcher", name + ".json"});
}

std::string App::repoDir() const {
  return joinPath(st.Root, m.name());
}

void App::save() const {
  if (!makeDirs(dirName(stPath), 0755)) return;
  (void)writeFileAtomic(stPath, encodeState(st), 0644);
}

void App::load(const manifest& mf) {
  m = mf;
  keepShowable(m);
  scr = scrStart;
  st = state{};
  parseAccent(m.Accent, accent);
  stPath = statePath(m.name());
  st.Root = joinPath(home(), "trellic");
  if (auto text = readWholeFile(stPath)) decodeState(*text, st);

  if (m.isGame(st.Game)) {
    found = "The folder you chose before";
  } else if (std::string copy = joinPath(repoDir(), "game"); m.isGame(copy)) {
    st.Game = copy;
    found = "Already in the build folder";
  } else {
    std::tie(st.Game, found) = m.findGame();
  }
  findLaunchers();
  if (!launchers.empty()) scr = scrDone;
  noticeUnfinishedBuild();
}

void App::noticeUnfinishedBuild() {
  {
    mutexLock lock(mu);
    // The log of a run still stopping has no closing line yet either.
    if (running) return;
  }
  const std::string logs = joinPath(st.Root, "logs");
  // The open log of a build that another launcher runs has no closing line either, nor has
  // that of a build whose processes still run after their launcher ended.
  if (const std::string lock = lockName(logs, m.name()); fileExists(lock)) {
    auto probe = fileLock::take(lock);
    if (probe && !probe->held()) {
      msg = busyFolderText(lock);
      return;
    }
  }
  // A log without its closing line: the launcher or the machine stopped during that build.
  auto newest = newestLog(logs, m.name());
  if (newest && !logClosed(*newest)) {
    msg = "The last build did not finish. Build again to carry on: finished steps are kept.";
  }
}

}  // namespace trellic
