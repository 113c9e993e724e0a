// The background release check, up to the fields the header band reads.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/app.h"
#include "support/http_server.h"
#include "support/sandbox.h"

using namespace std::chrono_literals;
using testing_support::HttpServer;
using testing_support::setEnv;

namespace {

// No check stores this text, so it tells a check still under way from one that found nothing,
// which leaves an empty tag.
const char* pending = "(pending)";

class ReleaseCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    setEnv("TRELLIC_API_BASE", srv.url().c_str());
    // The check's task holds a reference; the record outlives it unless the test fails early.
    app = new trellic::App();
    app->sys = trellic::desktopServices();
    app->m.Repo = "owner/name";
    app->newTag = pending;
  }
  void TearDown() override {
    setEnv("TRELLIC_API_BASE", "http://127.0.0.1:9");
    // A check that has not settled may still write through its reference, so the record is then
    // left undeleted. This wait runs after each test, so a test must not end with the marker still
    // in newTag.
    if (settled()) delete app;
  }
  void serve(int status, const std::string& body) {
    srv.handle("/repos/owner/name/releases", [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, "application/json");
    });
  }
  // Waits until the task has stored its result.
  bool settled() {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        // The lock is dropped before the sleep, so that the task can take it and store its result
        // between two looks.
        trellic::mutexLock lock(app->mu);
        if (app->newTag != pending) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::pair<std::string, std::string> result() {
    // Both fields are copied under one lock, so the pair comes from the same moment.
    trellic::mutexLock lock(app->mu);
    return {app->newTag, app->newURL};
  }

  HttpServer srv;
  trellic::App* app = nullptr;
};

TEST_F(ReleaseCheck, StoresANewerReleaseUnderTheLock) {
  serve(200, R"([{"tag_name":"v0.2.0","html_url":"https://host/releases/v0.2.0","draft":false}])");
  ASSERT_TRUE(trellic::startReleaseCheck(*app, "v0.1.0"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(result(),
            std::make_pair(std::string("v0.2.0"), std::string("https://host/releases/v0.2.0")));
}

TEST_F(ReleaseCheck, StoresNothingForTheRunningVersionOrAFailure) {
  serve(200, R"([{"tag_name":"v0.1.0","html_url":"u","draft":false}])");
  ASSERT_TRUE(trellic::startReleaseCheck(*app, "v0.1.0"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(result(), std::make_pair(std::string(), std::string()));

  // Without the marker put back, settled() would return at once on the empty tag of the first
  // check.
  app->newTag = pending;
  serve(403, "{}");
  ASSERT_TRUE(trellic::startReleaseCheck(*app, "v0.1.0"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(result().first, "");
}

TEST_F(ReleaseCheck, MakesNoRequestWhenItShouldNotRun) {
  serve(200, R"([{"tag_name":"v9.9.9","html_url":"u","draft":false}])");
  EXPECT_FALSE(trellic::startReleaseCheck(*app, ""));
  EXPECT_FALSE(trellic::startReleaseCheck(*app, "dev-5d41402"));
  EXPECT_FALSE(trellic::startReleaseCheck(*app, "V0.1.0"));
  // shots is cleared again before games is set, so each refusal has a single cause.
  app->shots = "shots";
  EXPECT_FALSE(trellic::startReleaseCheck(*app, "v0.1.0"));
  app->shots.clear();
  app->games.emplace();
  EXPECT_FALSE(trellic::startReleaseCheck(*app, "v0.1.0"));
  EXPECT_EQ(srv.requests(), 0);
  // No task will replace the marker here, so it is cleared by hand; otherwise TearDown would wait
  // the full 60 seconds and keep the record.
  app->newTag.clear();
}

}  // namespace
