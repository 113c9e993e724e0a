#pragma once
// A real HTTP/1.1 server on 127.0.0.1, for tests that talk to the code host or any other web
// service. It listens on an ephemeral port from construction until destruction and serves
// from its own threads.
//
//   testing_support::HttpServer srv;
//   srv.handle("/owner/name/archive/main.zip", [&](const httplib::Request&, httplib::Response& res)
//   {
//     res.set_content(bytes, "application/zip");
//   });
//   testing_support::setEnv("TRELLIC_ARCHIVE_BASE", srv.url().c_str());
//
// - Handlers are keyed by the exact path (without the query, which is in `req.params`); they
//   may be added or replaced at any time, also while requests are being served. A path without
//   a handler answers 404 Not Found.
// - Every request is counted per path before its handler runs, so a test can assert that no
//   request was made at all.
// - Each connection serves one request and is then closed.
// - The destructor stops the server and waits for its threads. A handler or content provider
//   that waits must therefore end when the server closes: wait with `pause`, or poll
//   `closing()`. Declare the server after everything its handlers use (last in a fixture), so
//   it stops before those go away.
// - Starting a server adds 127.0.0.1 and localhost to no_proxy/NO_PROXY, so clients that honour
//   proxy variables reach it directly.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class HttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "") const;

  // Serves GET requests for `path` with `h` from now on.
  void handle(const std::string& path, Handler h);

  // How many requests reached `path`; all requests with no argument.
  int requests(const std::string& path) const;
  int requests() const;

  // True once the destructor has begun.
  bool closing() const { return closing_; }
  // Sleeps for `d` or until the server closes, whichever is first; false when it closes.
  bool pause(std::chrono::milliseconds d) const;

 private:
  void serve(const httplib::Request& req, httplib::Response& res);

  httplib::Server srv_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::map<std::string, Handler> handlers_;
  std::map<std::string, int> counts_;
  int total_ = 0;
  std::atomic<bool> closing_{false};
};

}  // namespace testing_support
