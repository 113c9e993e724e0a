// What the download's progress costs: a 200 MB archive from a loopback server, once with the
// progress told and published as a build publishes it (the rate worked out, the figures set
// under the record's lock) and the stall watched, once without either. Both take turns in each
// iteration, so a machine that gets busier or quieter meets both alike. The counters give the
// median of each one's wall time, the median of the per-iteration ratios (with / without; at
// most 1.05 is within 5 %), and the same ratio of the process's CPU time, which a machine
// shared with other work disturbs far less than the wall time.
//
// Each transfer goes into a temporary file, as `fetch` writes it; TRELLIC_BENCH_DISCARD=1
// drops the bytes instead, which leaves nothing but the transfer and shows the overhead at its
// largest.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "fetch/file.h"
#include "fetch/http.h"
#include "runner/output.h"

namespace {

constexpr std::size_t archiveSize = 200u * 1000 * 1000;

// Serves GET /archive.zip: `archiveSize` bytes of a repeated 1 MB pattern, with its length.
class loopbackServer {
 public:
  loopbackServer() : block_(1 << 20, '\0') {
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>(i * 131 + 7);
    srv_.Get("/archive.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          archiveSize, "application/zip",
          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const std::size_t at = offset % block_.size();
            const std::size_t n = std::min(length, block_.size() - at);
            return sink.write(block_.data() + at, n);
          });
    });
    port_ = srv_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no port for the loopback server");
    thread_ = std::thread([this] { srv_.listen_after_bind(); });
    while (!srv_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~loopbackServer() {
    srv_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/archive.zip"; }

 private:
  std::string block_;
  httplib::Server srv_;
  int port_ = 0;
  std::thread thread_;
};

loopbackServer& server() {
  static loopbackServer s;
  return s;
}

// The process's CPU time so far, user and system, in seconds.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

struct took {
  double wall = 0, cpu = 0;
};

// One transfer of the archive; the seconds it took.
took transfer(bool withProgress, trellic::App& app) {
  static const bool discard = [] {
    const char* d = std::getenv("TRELLIC_BENCH_DISCARD");
    return d && std::string(d) == "1";
  }();
  std::optional<trellic::tempFile> file;
  if (!discard) {
    auto made = trellic::tempFile::create("trellic-bench-*.zip");
    if (!made) throw std::runtime_error(made.error().text());
    file.emplace(std::move(*made));
  }
  trellic::rateMeter rate;
  trellic::http::watch watch;
  if (withProgress) {
    // What the build does with each report.
    watch.stall = std::chrono::minutes(2);
    watch.progress = [&](const trellic::http::transferProgress& p) {
      rate.add(std::chrono::steady_clock::now(), p.received);
      std::lock_guard lock(app.mu);
      app.fetching.got = p.received;
      app.fetching.total = p.total;
      app.fetching.rate = rate.perSecond();
      app.fetching.quiet = p.quiet;
    };
  }
  const double c0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  trellic::http::reply r = trellic::http::send(
      server().url(), {.timeout = {}, .stop = {}},
      [&](std::string_view piece) -> trellic::Status {
        if (file) return file->write(piece);
        benchmark::DoNotOptimize(piece.data());
        return {};
      },
      watch);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - t0;
  const double cpu = cpuSeconds() - c0;
  if (r.k != trellic::http::reply::kind::done) throw std::runtime_error("the transfer failed");
  return {wall.count(), cpu};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_archive200MB(benchmark::State& state) {
  trellic::App app;
  transfer(false, app);  // warms the server, the client and the file cache
  std::vector<double> with, without, ratios;
  double cpuWith = 0, cpuWithout = 0;
  for (auto _ : state) {
    // Alternating which goes first keeps a drift of the machine out of the ratio.
    took on, off;
    if (with.size() % 2 == 0) {
      off = transfer(false, app);
      on = transfer(true, app);
    } else {
      on = transfer(true, app);
      off = transfer(false, app);
    }
    with.push_back(on.wall);
    without.push_back(off.wall);
    ratios.push_back(on.wall / off.wall);
    cpuWith += on.cpu;
    cpuWithout += off.cpu;
  }
  const double mb = static_cast<double>(archiveSize) / 1e6;
  state.counters["with_ms"] = 1000 * median(with);
  state.counters["without_ms"] = 1000 * median(without);
  state.counters["with_MBps"] = mb / median(with);
  state.counters["without_MBps"] = mb / median(without);
  state.counters["ratio"] = median(ratios);
  state.counters["cpu_ratio"] = cpuWith / cpuWithout;
}
BENCHMARK(BM_archive200MB)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
