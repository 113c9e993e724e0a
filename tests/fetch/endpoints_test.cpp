// Release lists, the release lookup, the small GET and the code host's addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fetch/fetch.h"
#include "fetch/http.h"
#include "support/http_server.h"
#include "support/sandbox.h"

using namespace std::chrono_literals;
using testing_support::HttpServer;
using testing_support::setEnv;
using trellic::releaseLink;

namespace {

std::string rel(const std::string& tag, bool draft = false) {
  return R"({"tag_name":")" + tag + R"(","html_url":"https://host/r/)" + tag + R"(","draft":)" +
         (draft ? "true" : "false") + R"(,"body":"notes","assets":[]})";
}

// The rule is inequality, not ordering. Drafts are skipped, the first remaining tag is compared
// with the running version as exact text, and nothing after it is looked at. So v0.1.0 followed by
// v0.0.9 gives nothing for a running v0.1.0, while a lone v0.0.9 is announced.
TEST(Newer, TheFirstPublishedReleaseDecidesAlone) {
  struct {
    const char* what;
    std::string list;
    std::string running;
    // An empty link stands for nothing to announce, whether the version matches, no release is
    // published or the text isn't a JSON list.
    releaseLink want;
  } cases[] = {
      {"same version", "[" + rel("v0.1.0") + "," + rel("v0.0.9") + "]", "v0.1.0", {}},
      {"newer",
       "[" + rel("v0.2.0") + "," + rel("v0.1.0") + "]",
       "v0.1.0",
       {"v0.2.0", "https://host/r/v0.2.0"}},
      {"draft first",
       "[" + rel("v0.3.0", true) + "," + rel("v0.2.0") + "]",
       "v0.1.0",
       {"v0.2.0", "https://host/r/v0.2.0"}},
      {"older is announced too",
       "[" + rel("v0.0.9") + "]",
       "v0.1.0",
       {"v0.0.9", "https://host/r/v0.0.9"}},
      {"case counts", "[" + rel("V0.1.0") + "]", "v0.1.0", {"V0.1.0", "https://host/r/V0.1.0"}},
      {"only drafts", "[" + rel("v0.3.0", true) + "," + rel("v0.2.0", true) + "]", "v0.1.0", {}},
      {"empty list", "[]", "v0.1.0", {}},
      {"not JSON", "<html>rate limited</html>", "v0.1.0", {}},
      {"an object, not a list", R"({"message":"Not Found"})", "v0.1.0", {}},
      {"keys in other case",
       R"([{"TAG_NAME":"v0.2.0","Html_Url":"u","Draft":false}])",
       "v0.1.0",
       {"v0.2.0", "u"}},
      {"empty version: the first published tag",
       "[" + rel("v1.0.0", true) + "," + rel("v0.9.0") + "]",
       "",
       {"v0.9.0", "https://host/r/v0.9.0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(trellic::newer(c.list, c.running), c.want) << c.what;
}

// A code with a standard phrase gets that phrase whatever the server sent, so 404 with "Nope"
// still reads "404 Not Found". The server's words count only for a code without one, such as 599,
// and if they are empty too the number stands alone with no trailing space.
TEST(StatusLine, UsesTheStandardReasonPhrase) {
  struct {
    long code;
    const char* server;
    const char* want;
  } cases[] = {
      {404, "Not Found", "404 Not Found"}, {404, "", "404 Not Found"},  // HTTP/2 sends no phrase
      {404, "Nope", "404 Not Found"},      {200, "", "200 OK"},
      {429, "", "429 Too Many Requests"},  {503, "", "503 Service Unavailable"},
      {599, "Odd Thing", "599 Odd Thing"}, {599, "", "599"},
  };
  for (const auto& c : cases) EXPECT_EQ(trellic::http::statusLine(c.code, c.server), c.want);
}

// Both a null and an empty setting must yield the default address. A trailing slash is dropped
// from a configured base, so a path that starts with a slash can be appended without doubling it.
TEST(Bases, TheEnvironmentReplacesTheDefaultsUnlessEmpty) {
  setEnv("TRELLIC_API_BASE", nullptr);
  setEnv("TRELLIC_RAW_BASE", "");
  setEnv("TRELLIC_ARCHIVE_BASE", "http://mirror.example/archives/");
  EXPECT_EQ(trellic::apiBase(), "https://api.github.com");
  EXPECT_EQ(trellic::rawBase(), "https://raw.githubusercontent.com");
  EXPECT_EQ(trellic::archiveBase(), "http://mirror.example/archives");
  // The default was already returned once above, so this holds only if the variable is read again
  // on each call rather than remembered. The fixture below depends on that, since it changes the
  // bases for every test.
  setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
  EXPECT_EQ(trellic::apiBase(), "http://127.0.0.1:9");
  setEnv("TRELLIC_RAW_BASE", "http://127.0.0.1:9");
  setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
}

// Points the API and raw bases at one local server under separate prefixes, so a request built on
// the wrong base misses its handler and shows up as a 404.
class CodeHost : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("TRELLIC_API_BASE", srv.url("/api").c_str());
    setEnv("TRELLIC_RAW_BASE", srv.url("/raw").c_str());
  }
  // Runs before the members are destroyed, even after a failed ASSERT, so the bases no longer name
  // the server by the time it stops.
  void TearDown() override {
    setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
    setEnv("TRELLIC_RAW_BASE", "http://127.0.0.1:9");
  }
  // A later call replaces the reply, which lets one test walk through several lists. Status and
  // body are captured by value because the handler runs after this function has returned.
  void serveList(int status, std::string body) {
    srv.handle(listPath, [status, body](const httplib::Request& req, httplib::Response& res) {
      // Any page size but 5 is answered with 400, so each test that expects a link also checks the
      // query that was sent.
      res.status = req.get_param_value("per_page") == "5" ? status : 400;
      res.set_content(body, "application/json");
    });
  }
  const std::string listPath = "/api/repos/owner/name/releases";
  HttpServer srv;  // last: stopped before what its handlers use goes away
};

TEST_F(CodeHost, LatestAnnouncesTheFirstPublishedRelease) {
  serveList(200, "[" + rel("v0.3.0", true) + "," + rel("v0.2.0") + "]");
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"),
            (releaseLink{"v0.2.0", "https://host/r/v0.2.0"}));
  // One page of the list must be enough: no second page and no repeated request.
  EXPECT_EQ(srv.requests(listPath), 1);
}

// An HTTP error, a reply that isn't JSON and an unreachable server all end in the same empty link,
// which the caller can't tell from being up to date.
TEST_F(CodeHost, LatestIsSilentOnFailures) {
  serveList(403, R"({"message":"API rate limit exceeded"})");
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{});
  serveList(200, "not json at all");
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{});
  setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{});
}

// The tag differs from the running version and is published, so the address alone decides. Plain
// http is refused along with local paths and the empty string.
TEST_F(CodeHost, LatestAnnouncesOnlyReleasesWithAWebPage) {
  for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "http://host/r", ""}) {
    serveList(200,
              R"([{"tag_name":"v0.2.0","html_url":")" + std::string(url) + R"(","draft":false}])");
    EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{}) << url;
  }
}

// The header band shows the tag as it is and keeps the page's address for the whole run: a tag
// too long to show, or one that would garble the line it stands in, is not announced, nor is
// an address far beyond any page's.
TEST_F(CodeHost, LatestAnnouncesOnlyWhatTheHeaderCanShow) {
  const std::string page = "https://host/r/v0.2.0";
  const std::string longest = "v" + std::string(trellic::maxTagRunes - 1, '1');
  std::string accented = "v";
  // Each added letter takes two bytes in UTF-8, so with a limit of 100 this tag has 100 characters
  // but 199 bytes. It must pass, which shows the limit counts characters and not bytes.
  for (size_t i = 1; i < trellic::maxTagRunes; ++i) accented += "\u00e9";
  struct {
    const char* what;
    std::string tag, url;
  } shown[] = {
      {"a plain tag", "v0.2.0", page},
      {"100 characters", longest, page},
      {"100 characters of two bytes", accented, page},
      {"an address of 2000 bytes", "v0.2.0", "https://host/" + std::string(1987, 'p')},
  };
  for (const auto& c : shown) {
    serveList(200,
              nlohmann::json::array({{{"tag_name", c.tag}, {"html_url", c.url}, {"draft", false}}})
                  .dump());
    EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), (releaseLink{c.tag, c.url})) << c.what;
  }
  // Each row breaks one rule and keeps the other field valid. The 3.5 megabyte tag still fits
  // under the 4 MB reply cap, so it has to be refused for its length and not because the reply was
  // cut off.
  struct {
    const char* what;
    std::string tag, url;
  } hidden[] = {
      {"101 characters", longest + "1", page},
      {"3.5 megabytes", "v" + std::string(3'500'000, '1'), page},
      {"an address of 2001 bytes", "v0.2.0", "https://host/" + std::string(1988, 'p')},
      {"a line feed", "v0.2.0\nv0.3.0", page},
      {"a carriage return", "v0.2.0\r", page},
      {"an escape sequence", "\x1b[2Jv0.2.0", page},
      {"a tab", "v0.2\t0", page},
      {"DEL", "v0.2.0\x7f", page},
      {"a C1 control", "v0.2.0\u009b", page},
      {"a line separator", "v0.2.0\u2028", page},
      {"a right-to-left override", "\u202ev0.2.0", page},
      {"a left-to-right embedding", "\u202av0.2.0", page},
      {"a right-to-left embedding", "\u202bv0.2.0", page},
      {"a pop of the direction", "v0.2.0\u202c", page},
      {"a left-to-right override", "\u202dv0.2.0", page},
      {"a left-to-right isolate", "\u2066v0.2.0", page},
      {"a right-to-left isolate", "\u2067v0.2.0", page},
      {"a first-strong isolate", "\u2068v0.2.0", page},
      {"a pop of the isolate", "v0.2.0\u2069", page},
      {"a left-to-right mark", "v0.2.0\u200e", page},
      {"a right-to-left mark", "v0.2.0\u200f", page},
      {"an Arabic letter mark", "v0.2.0\u061c", page},
  };
  for (const auto& c : hidden) {
    // The JSON library escapes line feeds, tabs and escape characters. Pasted in raw, as rel does,
    // they would make the list invalid JSON, and the row would pass without the tag check ever
    // running.
    serveList(200,
              nlohmann::json::array({{{"tag_name", c.tag}, {"html_url", c.url}, {"draft", false}}})
                  .dump());
    // An unfit tag is dropped entirely, not shortened or stripped of the offending character.
    EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{}) << c.what;
  }
}

TEST_F(CodeHost, LatestGivesUpOnASlowServer) {
  // Shared: the handler outlives this body and ends only when the server closes.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  srv.handle(listPath, [this, answered](const httplib::Request&, httplib::Response& res) {
    srv.pause(20s);
    *answered = true;
    res.set_content("[" + rel("v0.2.0") + "]", "application/json");
  });
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{});
  // Shows the request did reach the handler, so the empty link comes from giving up and not from a
  // failed connection, and that no retry followed.
  EXPECT_EQ(srv.requests(listPath), 1);
  // The flag is set only after the 20 second pause, so a false value here means latest returned
  // before the server had anything to send.
  EXPECT_FALSE(*answered) << "the reply was awaited instead of given up on";
}

TEST_F(CodeHost, ReleaseFetchesTheManifestAtTheNewestPublishedTag) {
  serveList(200, "[" + rel("v2.0.0-rc1", true) + "," + rel("v1.2.0") + "," + rel("v1.1.0") + "]");
  // Only the path with v1.2.0 has a handler. Choosing the draft or the older v1.1.0 would meet a
  // 404 and fail the test.
  srv.handle("/raw/owner/name/v1.2.0/launcher/launcher.json", [](const httplib::Request&,
                                                                 httplib::Response& res) {
    res.set_content(R"({"title":"Grelt","repo":"owner/name","play":"*.sh"})", "text/plain");
  });
  auto r = trellic::release("owner/name");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->tag, "v1.2.0");
  EXPECT_EQ(r->m.Title, "Grelt");
  EXPECT_EQ(r->m.Play, "*.sh");
}

// Follows release through its stages in order: the list request, the choice of a release, the
// manifest request and the manifest's parsing. Unlike latest, it reports each failure, and a
// failed request is named by its full address, query included.
TEST_F(CodeHost, ReleaseErrors) {
  std::string listURL = srv.url("/api/repos/owner/name/releases?per_page=5");
  std::string rawURL = srv.url("/raw/owner/name/v1.0.0/launcher/launcher.json");
  serveList(404, R"({"message":"Not Found"})");
  auto r = trellic::release("owner/name");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), listURL + ": 404 Not Found");

  // An unreadable list is reported just like an empty one or one holding only drafts.
  for (const char* list : {"[]", R"([{"tag_name":"v1.0.0","draft":true}])", "oops"}) {
    serveList(200, list);
    r = trellic::release("owner/name");
    ASSERT_FALSE(r) << list;
    EXPECT_EQ(r.error().text(), "owner/name has no release yet") << list;
  }

  // No handler exists yet for the manifest, so the server's own 404 is the answer. This step must
  // stay ahead of the one that registers it.
  serveList(200, "[" + rel("v1.0.0") + "]");
  r = trellic::release("owner/name");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), rawURL + ": 404 Not Found");

  srv.handle("/raw/owner/name/v1.0.0/launcher/launcher.json",
             [](const httplib::Request&, httplib::Response& res) {
               res.set_content(R"({"title": 7})", "text/plain");
             });
  r = trellic::release("owner/name");
  ASSERT_FALSE(r);
  // Only the presence of a message is checked for a title of the wrong type, so its wording may
  // change freely.
  EXPECT_FALSE(r.error().text().empty());
}

TEST_F(CodeHost, GetReturnsTheBodyOrNamesTheStatus) {
  // 3 << 20 is 3145728 bytes, large for a single reply yet below the 4 MB cap.
  std::string big(3 << 20, 'j');
  srv.handle("/raw/doc", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "text/plain");
  });
  srv.handle("/raw/moved", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(srv.url("/raw/doc"), 301);
  });
  // The redirect must be followed to its target, as the result is compared with the full body
  // served there.
  auto body = trellic::get(srv.url("/raw/moved"));
  ASSERT_TRUE(body) << body.error().text();
  EXPECT_EQ(*body, big);

  auto missing = trellic::get(srv.url("/raw/none"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), srv.url("/raw/none") + ": 404 Not Found");
}

// A reply read into memory is cut off past 4 MB: a server that sends 100 MB (or never stops)
// neither fills the memory nor is waited for to the end.
TEST_F(CodeHost, RepliesReadIntoMemoryStopAtFourMegabytes) {
  // Shared with the handler by value, so the counter stays valid if the server is still sending
  // when the test body ends.
  auto sent = std::make_shared<std::atomic<std::size_t>>(0);
  const std::string chunk(64 * 1024, '[');
  auto endless = [sent, chunk](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        100u << 20, "application/json",
        [sent, chunk](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset >= (100u << 20)) return false;
          *sent += chunk.size();
          return sink.write(chunk.data(), chunk.size());
        });
  };
  srv.handle("/raw/huge", endless);
  auto body = trellic::get(srv.url("/raw/huge"));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().text(), srv.url("/raw/huge") + ": the reply is larger than 4 MB");
  // The bound is loose because the server counts a chunk before writing it, and buffers may take
  // in more than the client reads. 50 MB is 800 chunks of the 1600 on offer.
  EXPECT_LT(sent->load(), 50u << 20);

  // The release check and the catalog's release lookup read release lists the same way.
  srv.handle(listPath, endless);
  // The same oversized list is silence for latest but a reported error for release.
  EXPECT_EQ(trellic::latest("owner/name", "v0.1.0"), releaseLink{});
  auto r = trellic::release("owner/name");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), srv.url("/api/repos/owner/name/releases?per_page=5") +
                                  ": the reply is larger than 4 MB");

  // Up to the cap a reply is whole.
  const std::string most(4000000, 'm');
  srv.handle("/raw/most", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(most, "text/plain");
  });
  auto whole = trellic::get(srv.url("/raw/most"));
  ASSERT_TRUE(whole) << whole.error().text();
  // Comparing sizes is enough to detect a cut, and keeps a failure from printing millions of
  // characters.
  EXPECT_EQ(whole->size(), most.size());
}

}  // namespace
