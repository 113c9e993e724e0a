// Source downloads against a real server on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "fetch/fetch.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::freshDir;
using testing_support::HttpServer;
using testing_support::readFile;
using testing_support::setEnv;
using testing_support::zipBytes;
using testing_support::zipItem;

namespace {

const char* archivePath = "/owner/name/archive/main.zip";

std::vector<fs::path> tempArchives() {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(testing_support::sandboxRoot() / "tmp")) {
    std::string n = e.path().filename().string();
    if (n.starts_with("trellic-") && n.ends_with(".zip")) found.push_back(e.path());
  }
  return found;
}

class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
    dest = freshDir("fetch") / "name";
    archive = zipBytes({
        zipItem::dir("name-main/"),
        zipItem::file("name-main/setup.sh", "#!/bin/sh\necho hi\n", 0755),
        zipItem::file("name-main/src/game.c", "int main(void) { return 0; }\n"),
    });
  }
  void TearDown() override {
    EXPECT_TRUE(tempArchives().empty()) << "a temporary archive was left";
  }

  trellic::fetchStatus fetchMain(std::stop_token ctx = {}) {
    return trellic::fetch(ctx, "owner/name", "main", dest.string());
  }
  void expectUnpacked() {
    EXPECT_EQ(readFile(dest / "setup.sh"), "#!/bin/sh\necho hi\n");
    EXPECT_EQ(readFile(dest / "src" / "game.c"), "int main(void) { return 0; }\n");
  }

  fs::path dest;
  std::string archive;
  HttpServer srv;  // last: stopped before what its handlers use goes away
};

TEST_F(Fetch, UnpacksTheArchiveOfA200) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(archive, "application/zip");
  });
  ASSERT_TRUE(fetchMain());
  expectUnpacked();
  EXPECT_EQ(srv.requests(archivePath), 1);
}

TEST_F(Fetch, FollowsRedirectsToTheArchive) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(srv.url("/codeload/owner/name/zip/refs/heads/main"), 302);
  });
  srv.handle("/codeload/owner/name/zip/refs/heads/main",
             [&](const httplib::Request&, httplib::Response& res) {
               res.set_content(archive, "application/zip");
             });
  ASSERT_TRUE(fetchMain());
  expectUnpacked();
}

TEST_F(Fetch, NamesTheStatusOfARefusal) {
  struct {
    int code;
    const char* text;
  } cases[] = {{404, "downloading owner/name: 404 Not Found"},
               {403, "downloading owner/name: 403 Forbidden"},
               {500, "downloading owner/name: 500 Internal Server Error"}};
  for (const auto& c : cases) {
    srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.code;
      res.set_content("an error page that must not be unpacked", "text/plain");
    });
    auto st = fetchMain();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), c.text);
    EXPECT_FALSE(fs::exists(dest));
  }
}

TEST_F(Fetch, ReportsABodyThatBreaksOff) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(archive.size(), "application/zip",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // drops the connection
                               sink.write(archive.data(), archive.size() / 2);
                               return true;
                             });
  });
  auto st = fetchMain();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().text().starts_with("downloading owner/name: ")) << st.error().text();
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Fetch, ACancelDuringTheTransferEndsItAndRemovesTheTemporaryFile) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip",
                                     [&](size_t offset, httplib::DataSink& sink) {
                                       // One byte now and then, until the client goes away or the
                                       // server closes.
                                       if (!sink.write(archive.data() + offset % archive.size(), 1))
                                         return false;
                                       return srv.pause(50ms);
                                     });
  });
  std::stop_source stop;
  auto done = std::async(std::launch::async, [&] { return fetchMain(stop.get_token()); });
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (tempArchives().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(tempArchives().empty()) << "the body never started";
  // Named after this process, so that a later start can tell whether its owner still runs.
  EXPECT_TRUE(tempArchives()[0].filename().string().starts_with(
      "trellic-" + std::to_string(::getpid()) + "-"))
      << tempArchives()[0];
  stop.request_stop();
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready) << "the cancel did not end the transfer";
  auto st = done.get();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "downloading owner/name: cancelled");
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Fetch, GoesThroughTheProxyNamedInTheEnvironment) {
  // A proxy receives the whole address as the request target.
  srv.handle("http://code-host.invalid/owner/name/archive/main.zip",
             [&](const httplib::Request&, httplib::Response& res) {
               res.set_content(archive, "application/zip");
             });
  setEnv("TRELLIC_ARCHIVE_BASE", "http://code-host.invalid");
  setEnv("http_proxy", srv.url().c_str());
  auto st = fetchMain();
  setEnv("http_proxy", nullptr);
  ASSERT_TRUE(st) << st.error().text();
  expectUnpacked();
}

TEST_F(Fetch, AWorkingCopyIsLeftAloneWithoutARequest) {
  fs::create_directories(dest / ".git");
  testing_support::writeFile(dest / "local.txt", "mine");
  auto st = trellic::fetch({}, "owner/name", "no-such-ref", dest.string());
  EXPECT_TRUE(st);
  EXPECT_EQ(srv.requests(), 0);
  EXPECT_EQ(readFile(dest / "local.txt"), "mine");
}

TEST_F(Fetch, ReturnsATransportErrorAsItIs) {
  setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
  auto st = fetchMain();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().text().starts_with("GET http://127.0.0.1:9/owner/name/archive/main.zip: "))
      << st.error().text();
}

TEST_F(Fetch, ABodyThatIsNoArchiveFailsTheUnpack) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>a sign-in page</html>", "text/html");
  });
  auto st = fetchMain();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("trellic-"), std::string::npos) << st.error().text();
  EXPECT_FALSE(fs::exists(dest));
}

// An archive that holds a version-control folder must not turn the folder into a working copy,
// which every later download would leave alone.
TEST_F(Fetch, AnArchiveWithAGitFolderDoesNotSilenceLaterDownloads) {
  archive = zipBytes({
      zipItem::file("name-main/.git/HEAD", "ref: refs/heads/main\n"),
      zipItem::file("name-main/setup.sh", "#!/bin/sh\necho hi\n", 0755),
      zipItem::file("name-main/src/game.c", "int main(void) { return 0; }\n"),
  });
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(archive, "application/zip");
  });
  ASSERT_TRUE(fetchMain());
  EXPECT_FALSE(fs::exists(dest / ".git"));
  ASSERT_TRUE(fetchMain());
  EXPECT_EQ(srv.requests(archivePath), 2);
  expectUnpacked();
}

// Whether a failure was the transfer's or the launcher's own side (the disk, the archive),
// which no check of the internet connection mends.
TEST_F(Fetch, FailuresTellTheTransferFromTheUnpacking) {
  const std::string shared = testing_support::sharedDataZip(
      zipBytes({zipItem::file("name-main/a00", std::string(1 << 20, 'z'))}), 20);
  struct {
    const char* what;
    int status;
    std::string body;
    bool local;
  } cases[] = {
      {"refused", 404, "not here", false},
      {"entries that overlap", 200, shared, true},
      {"no archive", 200, "<html>a sign-in page</html>", true},
  };
  for (const auto& c : cases) {
    srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/zip");
    });
    trellic::fetchStatus st = fetchMain();
    ASSERT_FALSE(st) << c.what;
    EXPECT_EQ(st.local(), c.local) << c.what << ": " << st.error().text();
  }
  setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
  trellic::fetchStatus unreachable = fetchMain();
  ASSERT_FALSE(unreachable);
  EXPECT_FALSE(unreachable.local());
}

}  // namespace
