/*
 * Serves a test's HTTP requests on a loopback port from a thread of its own. GET requests enter
 * `serve`, which counts them and looks up the handler under `mu_`, then runs it. The destructor
 * raises `closing_` and wakes `pause` before it stops the server and joins the thread.
 */
#include "support/http_server.h"

#include <cstdlib>
#include <stdexcept>

#include "support/sandbox.h"

namespace testing_support {
namespace {

void bypassProxies() {
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* v = std::getenv(name);
    std::string list = v ? v : "";
    // A second server finds the address already listed and leaves the variable as it is.
    if (list.find("127.0.0.1") != std::string::npos) continue;
    if (!list.empty()) list += ",";
    list += "127.0.0.1,localhost";
    setEnv(name, list.c_str());
  }
}

}  // namespace

HttpServer::HttpServer() {
  bypassProxies();
  srv_.set_keep_alive_max_count(1);
  srv_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
  port_ = srv_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  // The socket already listens, so clients may connect before the accept loop runs.
  thread_ = std::thread([this] { srv_.listen_after_bind(); });
}

HttpServer::~HttpServer() {
  {
    // Set under the lock, or a `pause` between its check and its wait would miss the notification.
    std::lock_guard lock(mu_);
    closing_ = true;
  }
  cv_.notify_all();
  // stop() only takes effect once the accept loop runs.
  while (!srv_.is_running() && thread_.joinable())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  srv_.stop();
  thread_.join();
}

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpServer::handle(const std::string& path, Handler h) {
  std::lock_guard lock(mu_);
  handlers_[path] = std::move(h);
}

int HttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int HttpServer::requests() const {
  std::lock_guard lock(mu_);
  return total_;
}

bool HttpServer::pause(std::chrono::milliseconds d) const {
  std::unique_lock lock(mu_);
  // `wait_for` gives true on closing, hence the negation; the lock is free while it waits.
  return !cv_.wait_for(lock, d, [this] { return closing_.load(); });
}

void HttpServer::serve(const httplib::Request& req, httplib::Response& res) {
  // Copied out so that it runs unlocked: a handler may call `handle`, `requests` or `pause`, which
  // take `mu_` themselves.
  Handler h;
  {
    std::lock_guard lock(mu_);
    ++counts_[req.path];
    ++total_;
    if (auto it = handlers_.find(req.path); it != handlers_.end()) h = it->second;
  }
  if (!h) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  h(req, res);
}

}  // namespace testing_support
