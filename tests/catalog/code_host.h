#pragma once
// A code host on 127.0.0.1 for the picker's tests: release lists under /api, manifests under
// /raw, and a gate per repository that holds its release list back until the test opens it, so
// the order in which replies arrive is the test's to choose.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class codeHost {
 public:
  codeHost() {
    srv_.Get(R"(/api/repos/(.+)/releases)", [this](const httplib::Request& q, httplib::Response& r) {
      const std::string repo = q.matches[1];
      waitForGate(repo);
      std::lock_guard lk(mu_);
      auto it = lists_.find(repo);
      if (it == lists_.end()) {
        r.status = 404;
        r.set_content(R"({"message":"Not Found"})", "application/json");
        return;
      }
      r.set_content(it->second, "application/json");
    });
    srv_.Get(R"(/raw/(.+)/launcher/launcher\.json)", [this](const httplib::Request& q, httplib::Response& r) {
      std::lock_guard lk(mu_);
      auto it = files_.find(q.matches[1]);
      if (it == files_.end()) {
        r.status = 404;
        r.set_content("404: Not Found", "text/plain");
        return;
      }
      r.set_content(it->second, "application/json");
    });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    // The socket listens from bind on; requests queue until the accept loop runs.
  }

  ~codeHost() {
    {
      std::lock_guard lk(mu_);
      closed_.clear();
    }
    cv_.notify_all();
    srv_.stop();
    thread_.join();
  }

  codeHost(const codeHost&) = delete;
  codeHost& operator=(const codeHost&) = delete;

  std::string api() const { return base() + "/api"; }
  std::string raw() const { return base() + "/raw"; }

  // The release list of `repo` (JSON text) and the manifest stored at `tag`.
  void releases(const std::string& repo, const std::string& list) {
    std::lock_guard lk(mu_);
    lists_[repo] = list;
  }
  void manifestAt(const std::string& repo, const std::string& tag, const std::string& text) {
    std::lock_guard lk(mu_);
    files_[repo + "/" + tag] = text;
  }

  // While closed, requests for the release list of `repo` wait.
  void close(const std::string& repo) {
    std::lock_guard lk(mu_);
    closed_[repo] = true;
  }
  void open(const std::string& repo) {
    {
      std::lock_guard lk(mu_);
      closed_.erase(repo);
    }
    cv_.notify_all();
  }
  // Whether a request for `repo`'s list is waiting at its gate.
  bool waiting(const std::string& repo) {
    std::lock_guard lk(mu_);
    return waiting_.count(repo) > 0;
  }

 private:
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void waitForGate(const std::string& repo) {
    std::unique_lock lk(mu_);
    ++waiting_[repo];
    cv_.wait_for(lk, std::chrono::seconds(60), [&] { return !closed_.count(repo); });
    if (--waiting_[repo] == 0) waiting_.erase(repo);
  }

  httplib::Server srv_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::string> lists_, files_;
  std::map<std::string, bool> closed_;
  std::map<std::string, int> waiting_;
};
