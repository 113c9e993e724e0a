// A stand-in for the code host that tests of a whole program talk to (the Windows program
// under Wine, which cannot link the in-process server of the other tests):
//
//   trellic-test-code-host ROOT PORT_FILE LOG_FILE
//
// It listens on an ephemeral port of 127.0.0.1 and answers each GET with the file under ROOT
// named by the request's path (the query is not part of the name; a missing file gets 404).
// Once it listens it writes the port into PORT_FILE; every request it answered is appended to
// LOG_FILE as one line: method, path with query, status, and the client's User-Agent. It runs
// until SIGTERM or SIGINT.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string target(const httplib::Request& req) {
  std::string t = req.path;
  char sep = '?';
  for (const auto& [name, value] : req.params) {
    t += sep + name + "=" + value;
    sep = '&';
  }
  return t;
}

// Written next to the destination and renamed, so a reader never sees half a number.
bool writePortFile(const std::filesystem::path& path, int port) {
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream out(part);
    out << port << '\n';
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROOT PORT_FILE LOG_FILE\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const std::filesystem::path portFile = argv[2];
  std::ofstream log(argv[3], std::ios::app);
  if (!log) {
    std::fprintf(stderr, "cannot open %s\n", argv[3]);
    return 1;
  }

  // The signals are taken by sigwait below, not by whichever thread they happen to hit.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server srv;
  srv.set_keep_alive_max_count(1);
  if (!srv.set_mount_point("/", root)) {
    std::fprintf(stderr, "%s is not a folder\n", root.c_str());
    return 1;
  }
  std::mutex logMu;
  srv.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
    std::lock_guard lock(logMu);
    log << req.method << ' ' << target(req) << ' ' << res.status << ' '
        << req.get_header_value("User-Agent") << std::endl;
  });
  const int port = srv.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "cannot bind a loopback port\n");
    return 1;
  }
  std::thread server([&] { srv.listen_after_bind(); });
  while (!srv.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int status = 0;
  if (writePortFile(portFile, port)) {
    int sig = 0;
    sigwait(&stopSignals, &sig);
  } else {
    std::fprintf(stderr, "cannot write %s\n", portFile.c_str());
    status = 1;
  }
  srv.stop();
  server.join();
  return status;
}
