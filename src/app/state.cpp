// The saved state of a game project: one small JSON file per project, and `load`, which puts a
// manifest into the record, restores the state and settles the game folder and first screen.
#include <cstdio>

#include "app/app.h"
#include "base/json_read.h"
#include "base/paths.h"
#include "base/utf8.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "runner/logs.h"

namespace trellic {
using jsonread::json;

namespace {

// A JSON string as the state file writes it: "<", ">" and "&" escaped so the file is safe to
// embed in HTML, invalid UTF-8 replaced.
void quote(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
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
      out += "\\ufffd";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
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
  auto doc = jsonread::parse(text);
  if (!doc) return false;
  if (!doc->is_object()) return true;  // valid JSON of another shape: nothing to take
  (void)jsonread::eachField(*doc, {"root", "game", "built", "picked"},
                            [&](std::string_view k, const json& v) -> Status {
                              // A value of the wrong type leaves just that field as it was.
                              if (k == "root") (void)jsonread::readString(v, k, st.Root);
                              if (k == "game") (void)jsonread::readString(v, k, st.Game);
                              if (k == "built") (void)jsonread::readString(v, k, st.Built);
                              if (k == "picked") {
                                if (v.is_null()) {
                                  st.Picked.reset();
                                } else {
                                  std::vector<std::string> list;
                                  if (jsonread::readStrings(v, k, list))
                                    st.Picked = std::move(list);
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
  // A log without its closing line: the launcher or the machine stopped during that build.
  auto newest = newestLog(joinPath(st.Root, "logs"), m.name());
  if (newest && !logClosed(*newest)) {
    msg = "The last build did not finish. Build again to carry on: finished steps are kept.";
  }
}

}  // namespace trellic
