// The code host's addresses, the small lookups, and the reading of release lists.
#include <chrono>
#include <cstdlib>

#include "base/json_read.h"
#include "base/utf8.h"
#include "fetch/fetch.h"
#include "fetch/http.h"

namespace trellic {
namespace {

using namespace std::chrono_literals;

std::string setting(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  std::string base = v && *v ? v : fallback;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

std::string releaseListURL(const std::string& repo) {
  return apiBase() + "/repos/" + repo + "/releases?per_page=5";
}

// Replies read into memory are release lists and manifests of a few kilobytes; a server that
// sends more is cut off here instead of filling the memory.
constexpr std::size_t maxReply = 4 * 1000 * 1000;

// Reads the whole body of a 200 reply; the same errors as `get`, with `timeout`.
Result<std::string> getWithin(const std::string& url, std::chrono::milliseconds timeout) {
  std::string body;
  http::reply r = http::send(url, {.timeout = timeout, .stop = {}}, [&](std::string_view piece) {
    if (piece.size() > maxReply - body.size()) {
      return Status(Error(url + ": the reply is larger than 4 MB"));
    }
    body.append(piece);
    return Status();
  });
  switch (r.k) {
    case http::reply::kind::done:
      return body;
    case http::reply::kind::status:
      return Error(url + ": " + r.status);
    default:
      return *r.err;
  }
}

struct releaseEntry {
  std::string tag;
  std::string url;
  bool draft = false;
};

// One release object; a field of the wrong type is left empty, as is an element that isn't
// an object, so one odd entry doesn't hide the others.
releaseEntry readRelease(const jsonread::json& v) {
  releaseEntry r;
  if (!v.is_object()) return r;
  (void)jsonread::eachField(v, {"tag_name", "html_url", "draft"},
                            [&](std::string_view key, const jsonread::json& x) {
                              if (key == "draft") {
                                if (x.is_boolean()) r.draft = x.get<bool>();
                              } else if (x.is_string()) {
                                (key == "tag_name" ? r.tag : r.url) = x.get<std::string>();
                              }
                              return Status();
                            });
  return r;
}

// Longer than any release page's address (the code host's are below 200 bytes), and than what
// some browsers take.
constexpr std::size_t maxAddress = 2000;

// Characters that garble the line they stand in: controls (C0, DEL, C1), the line and
// paragraph separators, and the marks, embeddings, overrides and isolates of bidirectional
// text.
bool garbles(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

bool showableTag(std::string_view tag) {
  // Every code point takes at most 4 bytes: a longer text is too long without decoding it.
  if (tag.size() > 4 * maxTagRunes) return false;
  std::size_t runes = 0;
  for (std::size_t i = 0, n = 0; i < tag.size(); i += n, ++runes) {
    const char32_t c = decodeRune(tag.substr(i), n);
    if ((c == kInvalidRune && n == 1) || garbles(c)) return false;
  }
  return runes <= maxTagRunes;
}

std::string apiBase() {
  return setting("TRELLIC_API_BASE", "https://api.github.com");
}
std::string rawBase() {
  return setting("TRELLIC_RAW_BASE", "https://raw.githubusercontent.com");
}
std::string archiveBase() {
  return setting("TRELLIC_ARCHIVE_BASE", "https://github.com");
}

Result<std::string> get(const std::string& url) {
  return getWithin(url, 20s);
}

releaseLink newer(std::string_view list, const std::string& running) {
  auto doc = jsonread::parse(list);
  if (!doc || !doc->is_array()) return {};
  for (const auto& v : *doc) {
    releaseEntry r = readRelease(v);
    if (r.draft) continue;
    if (r.tag == running) return {};
    return {r.tag, r.url};
  }
  return {};
}

releaseLink latest(const std::string& repo, const std::string& running) {
  auto body = getWithin(releaseListURL(repo), 5s);
  if (!body) return {};
  releaseLink found = newer(*body, running);
  // The header button hands this address to the system's opener: only a web page may come
  // from the network, never a local file or another scheme.
  if (!found.url.starts_with("https://") || found.url.size() > maxAddress) return {};
  if (!showableTag(found.tag)) return {};
  return found;
}

Result<releaseInfo> release(const std::string& repo) {
  auto list = get(releaseListURL(repo));
  if (!list) return list.error();
  std::string tag = newer(*list, "").tag;
  if (tag.empty()) return Error(repo + " has no release yet");
  auto text = get(rawBase() + "/" + repo + "/" + tag + "/launcher/launcher.json");
  if (!text) return text.error();
  auto m = loadManifest(*text);
  if (!m) return m.error();
  return releaseInfo{tag, std::move(*m)};
}

}  // namespace trellic
