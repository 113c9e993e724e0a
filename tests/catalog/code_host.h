#pragma once
// A code host on 127.0.0.1 for the picker's tests: release lists under /api, manifests under
// /raw, and a gate per repository that holds its release list back until the test opens it, so
// the order in which replies arrive is the test's to choose.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "support/http_server.h"

class codeHost {
 public:
  std::string api() const { return srv_.url("/api"); }
  std::string raw() const { return srv_.url("/raw"); }

  // The release list of `repo` (JSON text), served once its gate is open.
  void releases(const std::string& repo, const std::string& list) {
    srv_.handle("/api/repos/" + repo + "/releases",
                [this, repo, list](const httplib::Request&, httplib::Response& r) {
                  waitForGate(repo);
                  r.set_content(list, "application/json");
                });
  }
  // The manifest stored in `repo` at `tag`.
  void manifestAt(const std::string& repo, const std::string& tag, const std::string& text) {
    srv_.handle("/raw/" + repo + "/" + tag + "/launcher/launcher.json",
                [text](const httplib::Request&, httplib::Response& r) {
                  r.set_content(text, "application/json");
                });
  }

  // While closed, requests for the release list of `repo` wait.
  void close(const std::string& repo) {
    std::lock_guard lk(mu_);
    closed_[repo] = true;
  }
  void open(const std::string& repo) {
    std::lock_guard lk(mu_);
    closed_.erase(repo);
  }
  // Whether a request for `repo`'s list is waiting at its gate.
  bool waiting(const std::string& repo) {
    std::lock_guard lk(mu_);
    return waiting_.count(repo) > 0;
  }

 private:
  bool isClosed(const std::string& repo) {
    std::lock_guard lk(mu_);
    return closed_.count(repo) > 0;
  }

  void waitForGate(const std::string& repo) {
    {
      std::lock_guard lk(mu_);
      ++waiting_[repo];
    }
    while (isClosed(repo) && srv_.pause(std::chrono::milliseconds(5))) {
    }
    std::lock_guard lk(mu_);
    if (--waiting_[repo] == 0) waiting_.erase(repo);
  }

  std::mutex mu_;
  std::map<std::string, bool> closed_;
  std::map<std::string, int> waiting_;
  // Last, so it stops (and its handlers end) before the gates go away.
  testing_support::HttpServer srv_;
};
