// Source downloads against a real server on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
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
using testing_support::sandboxRoot;
using testing_support::setEnv;
using testing_support::zipBytes;
using testing_support::zipItem;

namespace {

// What the download asks for below the base address, for repository `owner/name` at ref `main`.
const char* archivePath = "/owner/name/archive/main.zip";

// Lists the temporary archives in the sandbox. The tests use it in two ways: a file here during a
// transfer shows that the body has begun, and one left after a test is a failure.
std::vector<fs::path> tempArchives() {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(sandboxRoot() / "tmp")) {
    std::string n = e.path().filename().string();
    if (n.starts_with("trellic-") && n.ends_with(".zip")) found.push_back(e.path());
  }
  return found;
}

// Points the download at a local server and gives it a small archive to serve. A test registers a
// handler, fetches into `dest`, a folder that does not exist at the start, and checks the files or
// the error.
class Fetch : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
    dest = freshDir("fetch") / "name";
    // The entries lie in one top folder, which unpacking takes off: `name-main/src/game.c` ends up
    // as `src/game.c` in `dest`.
    archive = zipBytes({
        zipItem::dir("name-main/"),
        zipItem::file("name-main/setup.sh", "#!/bin/sh\necho hi\n", 0755),
        zipItem::file("name-main/src/game.c", "int main(void) { return 0; }\n"),
    });
  }
  // Runs after each test, whether it passed, failed or was cancelled, so every way out of a
  // download is checked for leftovers.
  void TearDown() override {
    EXPECT_TRUE(tempArchives().empty()) << "a temporary archive was left";
  }

  // A default stop token has no source behind it and so can't be cancelled.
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
  // The handler refers to `archive` and does not copy it, so it sends what the member holds when
  // the request comes.
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(archive, "application/zip");
  });
  ASSERT_TRUE(fetchMain());
  expectUnpacked();
  EXPECT_EQ(srv.requests(archivePath), 1);
}

// The first address only points to another one, as a code host does that keeps its archives
// elsewhere. Following it must be enough to get the files.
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
      // The refusal carries a body, so the status has to be looked at before anything is unpacked.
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
    // The reply announces the full length and the provider stops after half. The client has to
    // notice the missing bytes; a short file must not pass for a finished download.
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

// The transfer never completes by itself, so only the stop request can end it in time.
TEST_F(Fetch, ACancelDuringTheTransferEndsItAndRemovesTheTemporaryFile) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip",
                                     [&](size_t offset, httplib::DataSink& sink) {
                                       // One byte now and then, until the client goes away or the
                                       // server closes.
                                       if (!sink.write(archive.data() + offset % archive.size(), 1))
                                         return false;
                                       // The offset wraps around the archive's size above, so the
                                       // server does not run out of bytes to send.
                                       return srv.pause(50ms);
                                     });
  });
  std::stop_source stop;
  auto done = std::async(std::launch::async, [&] { return fetchMain(stop.get_token()); });
  auto deadline = std::chrono::steady_clock::now() + 60s;
  // The temporary file is the sign that the transfer is under way. Stopping earlier would test a
  // cancel before the body.
  while (tempArchives().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(tempArchives().empty()) << "the body never started";
  // Named after this process, so that a later start can tell whether its owner still runs.
  EXPECT_TRUE(tempArchives()[0].filename().string().starts_with("trellic-" +
                                                                std::to_string(::getpid()) + "-"))
      << tempArchives()[0];
  stop.request_stop();
  // Waiting with a limit comes before `get`, which would block for as long as the download hangs.
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready) << "the cancel did not end the transfer";
  auto st = done.get();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "downloading owner/name: cancelled");
  EXPECT_FALSE(fs::exists(dest));
}

// Names under `.invalid` never resolve, so the download can succeed only if the proxy was asked.
TEST_F(Fetch, GoesThroughTheProxyNamedInTheEnvironment) {
  // A proxy receives the whole address as the request target.
  srv.handle("http://code-host.invalid/owner/name/archive/main.zip",
             [&](const httplib::Request&, httplib::Response& res) {
               res.set_content(archive, "application/zip");
             });
  setEnv("TRELLIC_ARCHIVE_BASE", "http://code-host.invalid");
  setEnv("http_proxy", srv.url().c_str());
  auto st = fetchMain();
  // Cleared before the assertions, since a failed ASSERT leaves the test and the proxy would stay
  // set for the next one.
  setEnv("http_proxy", nullptr);
  ASSERT_TRUE(st) << st.error().text();
  expectUnpacked();
}

// A `.git` folder marks the destination as someone's working copy. The ref has no handler and the
// request count must be 0, so success means that the network was not touched at all.
TEST_F(Fetch, AWorkingCopyIsLeftAloneWithoutARequest) {
  fs::create_directories(dest / ".git");
  testing_support::writeFile(dest / "local.txt", "mine");
  auto st = trellic::fetch({}, "owner/name", "no-such-ref", dest.string());
  EXPECT_TRUE(st);
  EXPECT_EQ(srv.requests(), 0);
  EXPECT_EQ(readFile(dest / "local.txt"), "mine");
}

// When no reply comes, the error starts with `GET` and the full address. The form `downloading
// owner/name:` is for failures after the server has answered.
TEST_F(Fetch, ReturnsATransportErrorAsItIs) {
  setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
  auto st = fetchMain();
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().text().starts_with("GET http://127.0.0.1:9/owner/name/archive/main.zip: "))
      << st.error().text();
}

// A sign-in page comes with status 200, so the transfer itself succeeds and the fault shows at the
// unpacking. The error then names the temporary file.
TEST_F(Fetch, ABodyThatIsNoArchiveFailsTheUnpack) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>a sign-in page</html>", "text/html");
  });
  auto st = fetchMain();
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("trellic-"), std::string::npos) << st.error().text();
  EXPECT_FALSE(fs::exists(dest));
}

// The gzip form of `data`, as a server sends a body it compressed for the transfer.
std::string gzipped(const std::string& data) {
  z_stream z{};
  // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // `deflateBound` gives the most the result can take, so one call with Z_FINISH is enough. The
  // text is cut to the real size afterwards.
  std::string out(deflateBound(&z, data.size()), '\0');
  // zlib's input pointer is not const by default, though deflate only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after `deflateEnd`, so the compressor's memory is freed on failure too.
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// A zip is compressed already, so the archive is asked for as it is; a server that compresses
// it all the same is still understood, but what it inflates to may not take more than the room
// the temporary folder has.
TEST_F(Fetch, AsksForTheArchiveUncompressedAndBoundsABodyInflatedAllTheSame) {
  const std::string bomb = gzipped(std::string(8'000'000, '\0'));
  // The compressed body is far below the room of 1,000,000 bytes given further down. So only a
  // count of the inflated bytes can catch it.
  ASSERT_LT(bomb.size(), 100'000u);
  struct {
    const char* what;
    std::string body;
  } cases[] = {{"an archive", gzipped(archive)}, {"eight megabytes of zeros", bomb}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The handler runs on a thread of the server, so the header it notes is guarded.
    std::mutex mu;
    std::string asked;
    srv.handle(archivePath, [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      asked = req.get_header_value("Accept-Encoding");
      res.set_header("Content-Encoding", "gzip");
      res.set_content(c.body, "application/zip");
    });
    trellic::fetchWatch watch;
    // Stands in for the question about free space, so the result does not depend on the machine's
    // disk. The 1,000,000 bytes appear as `1.0 MB` in the error.
    watch.room = [](const std::string&) -> trellic::Result<std::uint64_t> { return 1'000'000; };
    trellic::fetchStatus st = trellic::fetch({}, "owner/name", "main", dest.string(), watch);
    {
      std::lock_guard lock(mu);
      // `identity` asks for the body without any compression for the transfer.
      EXPECT_EQ(asked, "identity");
    }
    if (c.body != bomb) {
      ASSERT_TRUE(st) << st.error().text();
      expectUnpacked();
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(),
              "downloading owner/name: the archive does not fit in the 1.0 MB free in the "
              "temporary folder " +
                  (sandboxRoot() / "tmp").string());
    EXPECT_TRUE(st.local()) << "a full temporary folder is no matter of the connection";
  }
}

// Bytes that deflate cannot shrink, so the archive is as large as its contents.
std::string noise(size_t n) {
  std::string s(n, '\0');
  // The start value is fixed, so each run gets the same bytes. It must not be 0, because shifts
  // and XOR would then give zeros forever.
  std::uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Everything a download told, gathered across the downloading thread.
struct Told {
  std::mutex mu;
  std::vector<trellic::http::transferProgress> transfer;
  std::vector<std::pair<std::int64_t, std::int64_t>> unpack;

  // The callbacks hold `this`, so the object has to outlive the download that uses them. The
  // default of two minutes is long enough that a test not about stalls does not run into the
  // limit.
  trellic::fetchWatch watch(std::chrono::milliseconds stall = std::chrono::minutes(2)) {
    return {.transfer =
                [this](const trellic::http::transferProgress& p) {
                  std::lock_guard lock(mu);
                  transfer.push_back(p);
                },
            .unpack =
                [this](std::int64_t done, std::int64_t count) {
                  std::lock_guard lock(mu);
                  unpack.emplace_back(done, count);
                },
            .stall = stall};
  }
};

// Serves `body` in pieces of `piece` bytes; before the piece that starts at `pauseAt` (when
// given) the server waits `pause`. With `sized` the reply names its length, else it is chunked.
void serveInPieces(HttpServer& srv, const std::string& body, size_t piece, bool sized,
                   size_t pauseAt = std::string::npos, std::chrono::milliseconds pause = {}) {
  srv.handle(archivePath, [&srv, &body, piece, sized, pauseAt, pause](const httplib::Request&,
                                                                      httplib::Response& res) {
    // Captures `srv` and `body` by reference, so both have to live until the request is over; the
    // other values are copied. A `pause` that returns false means the server is closing, and the
    // reply is dropped.
    auto next = [&srv, &body, piece, sized, pauseAt, pause](size_t offset,
                                                            httplib::DataSink& sink) {
      if (offset == pauseAt && !srv.pause(pause)) return false;
      if (!srv.pause(50ms)) return false;
      // The last piece is whatever is left, which may be less than `piece`.
      const size_t n = std::min(piece, body.size() - offset);
      if (!sink.write(body.data() + offset, n)) return false;
      // A chunked reply needs an explicit end. One with a length ends when that many bytes are
      // out.
      if (offset + n == body.size() && !sized) sink.done();
      return true;
    };
    if (sized) {
      res.set_content_provider(
          body.size(), "application/zip",
          [next](size_t offset, size_t, httplib::DataSink& sink) { return next(offset, sink); });
    } else {
      res.set_chunked_content_provider("application/zip", next);
    }
  });
}

TEST_F(Fetch, TellsTheBytesTheTotalAndTheFilesAsTheyCome) {
  // The noise makes the archive a little over 600,000 bytes. In pieces of 32,768 that is 19 pieces
  // with 50 ms before each, so about a second, long enough for more than one report.
  archive = zipBytes({
      zipItem::dir("name-main/"),
      zipItem::file("name-main/setup.sh", "#!/bin/sh\necho hi\n", 0755),
      zipItem::dir("name-main/src/"),
      zipItem::file("name-main/src/game.c", "int main(void) { return 0; }\n"),
      zipItem::file("name-main/data.bin", noise(600'000)),
      zipItem::link("name-main/current", "setup.sh"),
  });
  // The second round unpacks into the folder left by the first. It holds no `.git`, so it is
  // downloaded again.
  for (bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "with a length" : "chunked");
    serveInPieces(srv, archive, 32 * 1024, sized);
    Told told;
    ASSERT_TRUE(trellic::fetch({}, "owner/name", "main", dest.string(), told.watch()));
    expectUnpacked();

    ASSERT_GE(told.transfer.size(), 2u) << "a transfer of about a second tells more than its end";
    const std::int64_t whole = static_cast<std::int64_t>(archive.size());
    std::int64_t before = 0;
    for (const auto& p : told.transfer) {
      // The count never goes back and never passes the archive's size.
      EXPECT_GE(p.received, before);
      EXPECT_LE(p.received, whole);
      before = p.received;
      // The length is known once the reply's head is in, and only when the server sent it.
      if (sized && p.received > 0) {
        EXPECT_EQ(p.total, whole);
      } else if (!sized) {
        // A chunked reply has no length to tell, and -1 stands for that.
        EXPECT_EQ(p.total, -1);
      }
    }
    // The first report must come during the transfer, and the last must tell the whole size with
    // no silence left over.
    EXPECT_LT(told.transfer.front().received, whole);
    EXPECT_EQ(told.transfer.back().received, whole);
    EXPECT_EQ(told.transfer.back().quiet, 0ms);

    // Three files and a link; the folders do not count.
    const std::vector<std::pair<std::int64_t, std::int64_t>> files{
        {0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}};
    EXPECT_EQ(told.unpack, files);
  }
}

TEST_F(Fetch, TellsHowLongTheServerHasBeenSilent) {
  const std::string& body = archive;
  // The first piece is one byte more than half and the second starts after the pause. An archive
  // of 400 bytes would go out as 201 bytes, a silence of 2.5 seconds, then 199 bytes.
  serveInPieces(srv, body, body.size() / 2 + 1, true, body.size() / 2 + 1, 2500ms);
  Told told;
  ASSERT_TRUE(trellic::fetch({}, "owner/name", "main", dest.string(), told.watch()));
  expectUnpacked();
  std::chrono::milliseconds longest{0};
  for (const auto& p : told.transfer) {
    longest = std::max(longest, p.quiet);
    // While the server waits, half the body is in and nothing more.
    if (p.quiet >= 1s) {
      EXPECT_EQ(p.received, static_cast<std::int64_t>(body.size() / 2 + 1));
    }
  }
  // Less than the 2.5 seconds of the pause, because reports come at intervals and the last one
  // before the data resumes may be well short of the full silence.
  EXPECT_GE(longest, 1500ms);
  // New data sets the silence back to zero.
  EXPECT_EQ(told.transfer.back().quiet, 0ms);
}

// A server that sends half the archive and then nothing, until it closes.
void serveHalfThenNothing(HttpServer& srv, const std::string& body) {
  srv.handle(archivePath, [&srv, &body](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(body.size(), "application/zip",
                             [&srv, &body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 // Keeps the connection open without sending, so the client sees
                                 // silence and not a broken transfer. The loop ends when the
                                 // server closes.
                                 while (srv.pause(50ms)) {
                                 }
                                 return false;
                               }
                               return sink.write(body.data(), body.size() / 2);
                             });
  });
}

TEST_F(Fetch, ASilentServerEndsTheDownloadAfterTheStallLimit) {
  serveHalfThenNothing(srv, archive);
  Told told;
  // Runs on its own thread so that a download that hangs fails the test with a message after a
  // minute.
  auto done = std::async(std::launch::async, [&] {
    return trellic::fetch({}, "owner/name", "main", dest.string(), told.watch(1s));
  });
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready) << "the stall never ended the download";
  auto st = done.get();
  ASSERT_FALSE(st);
  // The reply's head and half the body had arrived, hence the `downloading` form of the error.
  EXPECT_EQ(st.error().text(), "downloading owner/name: the server sent no data for 1s");
  EXPECT_FALSE(fs::exists(dest));
}

TEST_F(Fetch, AServerThatNeverAnswersEndsAfterTheStallLimitToo) {
  srv.handle(archivePath, [&](const httplib::Request&, httplib::Response&) {
    // Not even the head of a reply is sent, so the limit has to cover the wait for the answer as
    // well as the body.
    while (srv.pause(50ms)) {
    }
  });
  // The temporary Told lives until the end of the whole statement, and so until the download has
  // returned.
  auto st = trellic::fetch({}, "owner/name", "main", dest.string(), Told().watch(1s));
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "GET " + srv.url(archivePath) + ": the server sent no data for 1s");
}

// A server that sends the head of its reply and then one byte every `every`, for as long as
// the client listens.
void serveATrickle(HttpServer& srv, const std::string& body, std::chrono::milliseconds every) {
  srv.handle(archivePath, [&srv, &body, every](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/zip", [&srv, &body, every](size_t offset, httplib::DataSink& sink) {
          // One byte per call, after the wait. The offset wraps around, so the trickle does not
          // dry up, and the reply is chunked, so no length gives an end.
          return srv.pause(every) && sink.write(body.data() + offset % body.size(), 1);
        });
  });
}

// A byte now and then is no progress: the stall is judged by what a whole span brings, and
// the figures tell how long the download has been crawling while each byte resets the silence.
TEST_F(Fetch, ATrickleEndsTheDownloadAfterTheStallLimit) {
  // Ten bytes a second against a limit of 2 seconds. No single gap comes near the limit, so a
  // check for silence alone would let this download run on.
  serveATrickle(srv, archive, 100ms);
  Told told;
  std::stop_source stop;
  auto done = std::async(std::launch::async, [&] {
    return trellic::fetch(stop.get_token(), "owner/name", "main", dest.string(), told.watch(2s));
  });
  const bool ended = done.wait_for(30s) == std::future_status::ready;
  // Requested even when the download has ended. If the limit did not work, this makes `get`
  // return, and the assertion after it reports the failure.
  stop.request_stop();
  auto st = done.get();
  ASSERT_TRUE(ended) << "the trickle held the download open";
  ASSERT_FALSE(st);
  // About 20 bytes in 2 seconds, against the 64 that 2 seconds must bring.
  const std::string head =
      "downloading owner/name: the server sent no data for 2s beyond a trickle of ";
  EXPECT_TRUE(st.error().text().starts_with(head) && st.error().text().ends_with(" bytes"))
      << st.error().text();
  // A slow server is a matter of the connection, not of the launcher's own side.
  EXPECT_FALSE(st.local());
  EXPECT_FALSE(fs::exists(dest));

  std::lock_guard lock(told.mu);
  bool crawling = false;
  for (const auto& p : told.transfer) {
    // Each byte resets `quiet`, so it stays short here, while `slow` goes on growing and tells of
    // the crawl.
    EXPECT_LT(p.quiet, 1s);
    crawling = crawling || p.slow >= 1s;
  }
  EXPECT_TRUE(crawling) << "the figures never told that the download was crawling";
}

TEST_F(Fetch, ACancelEndsAStalledDownload) {
  serveHalfThenNothing(srv, archive);
  Told told;
  std::stop_source stop;
  auto done = std::async(std::launch::async, [&] {
    // With the default limit of two minutes the stall can't be what ends the download within the
    // minute allowed below.
    return trellic::fetch(stop.get_token(), "owner/name", "main", dest.string(), told.watch());
  });
  // Wait until the server has gone silent and the download has said so.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  for (bool silent = false; !silent && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(20ms);
    // Taken after the sleep and released at the end of each round, so the reports can come in
    // between.
    std::lock_guard lock(told.mu);
    silent = !told.transfer.empty() && told.transfer.back().quiet >= 1s;
  }
  stop.request_stop();
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready) << "the cancel did not end the transfer";
  auto st = done.get();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "downloading owner/name: cancelled");
}

// The code host names the commit of an archive in its comment; a mirror that serves another
// revision than the one asked for is caught before anything is written.
TEST_F(Fetch, AnArchiveOfAnotherCommitIsRefused) {
  const std::string asked = "0123456789abcdef0123456789abcdef01234567";
  const std::string other = "fedcba9876543210fedcba9876543210fedcba98";
  struct {
    const char* what;
    std::string ref, comment;
    std::string error;  // empty: unpacked
  } cases[] = {
      {"the commit asked for", asked, asked, ""},
      {"the commit asked for, in capitals", "0123456789ABCDEF0123456789ABCDEF01234567", asked, ""},
      {"no comment", asked, "", ""},
      {"a branch, whatever the comment", "main", other, ""},
      {"another commit", asked, other, "the archive is of revision " + other + ", not " + asked},
      {"a comment of another kind", asked, "made by\na mirror",
       "the archive is of revision made by?a mirror, not " + asked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the files of the round before, so that the check for an absent folder speaks of
    // this one.
    fs::remove_all(dest);
    const std::string body = zipBytes(
        {
            zipItem::dir("name-main/"),
            zipItem::file("name-main/setup.sh", "#!/bin/sh\necho hi\n", 0755),
            zipItem::file("name-main/src/game.c", "int main(void) { return 0; }\n"),
        },
        c.comment);
    srv.handle("/owner/name/archive/" + c.ref + ".zip",
               [body](const httplib::Request&, httplib::Response& res) {
                 // The handler holds its own copy of the body, which is local to this round of the
                 // loop.
                 res.set_content(body, "application/zip");
               });
    trellic::fetchStatus st = trellic::fetch({}, "owner/name", c.ref, dest.string());
    if (c.error.empty()) {
      ASSERT_TRUE(st) << st.error().text();
      expectUnpacked();
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), c.error);
    EXPECT_FALSE(fs::exists(dest)) << "nothing of it is written";
  }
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
  // The archive's `.git` entry is left out while the files beside it are unpacked.
  EXPECT_FALSE(fs::exists(dest / ".git"));
  ASSERT_TRUE(fetchMain());
  // Two requests show that the second fetch really went to the server. Had the folder been
  // written, that fetch would have reported success without a request.
  EXPECT_EQ(srv.requests(archivePath), 2);
  expectUnpacked();
}

// Whether a failure was the transfer's or the launcher's own side (the disk, the archive),
// which no check of the internet connection mends.
TEST_F(Fetch, FailuresTellTheTransferFromTheUnpacking) {
  const std::string shared = testing_support::sharedDataZip(
      zipBytes({zipItem::file("name-main/a00", std::string(1 << 20, 'z'))}), 20);
  // The last column is what `local()` must say: false for a refusal by the server, true once the
  // body is in and the archive itself is at fault, as with overlapping entries or a web page.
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
  // No reply at all is also a matter of the connection, so it must not count as local.
  setEnv("TRELLIC_ARCHIVE_BASE", "http://127.0.0.1:9");
  trellic::fetchStatus unreachable = fetchMain();
  ASSERT_FALSE(unreachable);
  EXPECT_FALSE(unreachable.local());
}

}  // namespace
