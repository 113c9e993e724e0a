// The build task's work: the downloads, then the setup on the pseudo terminal, its output
// cleaned and passed to `out`, and its exit code.
#include <fmt/printf.h>

#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "fetch/fetch.h"
#include "platform/workdir.h"
#include "runner/output.h"
#include "term/cleaner.h"
#include "term/term.h"

namespace trellic {
namespace {

// Publishes one source's figures under `mu` while it downloads and unpacks, for the work
// screen's step line, and tells what it came to.
class sourceMeter {
 public:
  using clock = std::chrono::steady_clock;

  sourceMeter(App& app, const std::string& repo, int n, int of) : app_(app) {
    mutexLock lock(app_.mu);
    app_.fetching = fetchFigures{.repo = repo, .n = n, .of = of};
  }

  fetchWatch watch(std::chrono::milliseconds stall) {
    return {.transfer = [this](const http::transferProgress& p) { transferred(p); },
            .unpack = [this](std::int64_t done, std::int64_t count) { unpacked(done, count); },
            .stall = stall};
  }

  // The output's line once the source is in place.
  std::string doneLine(const std::string& repo) const {
    if (!transferred_) return sourceKeptLine(repo);
    return sourceDoneLine(repo, bytes_, files_, clock::now() - started_);
  }

 private:
  void transferred(const http::transferProgress& p) {
    transferred_ = true;
    bytes_ = p.received;
    rate_.add(clock::now(), p.received);
    mutexLock lock(app_.mu);
    app_.fetching.got = p.received;
    app_.fetching.total = p.total;
    app_.fetching.rate = rate_.perSecond();
    app_.fetching.quiet = p.quiet;
    app_.fetching.slow = p.slow;
  }

  void unpacked(std::int64_t done, std::int64_t count) {
    files_ = count;
    mutexLock lock(app_.mu);
    app_.fetching.files = done;
    app_.fetching.fileCount = count;
  }

  App& app_;
  const clock::time_point started_ = clock::now();
  rateMeter rate_;
  bool transferred_ = false;
  std::int64_t bytes_ = 0, files_ = 0;
};

// Takes the download's figures off the step line on every way out of the downloads.
class figuresCleared {
 public:
  explicit figuresCleared(App& app) : app_(app) {}
  ~figuresCleared() {
    mutexLock lock(app_.mu);
    app_.fetching = {};
  }
  figuresCleared(const figuresCleared&) = delete;
  figuresCleared& operator=(const figuresCleared&) = delete;

 private:
  App& app_;
};

// Whether the cleaned path `p` is the cleaned folder `root` or lies inside it. Cleaning drops
// a leading "./", so the current folder holds every relative path that does not climb out.
bool inside(const std::string& root, const std::string& p) {
  if (p == root) return true;
  if (root == ".") {
    return !isAbsolutePath(p) && p != ".." && !p.starts_with(std::string("..") + pathSeparator());
  }
  return p.starts_with(isSeparator(root.back()) ? root : root + pathSeparator());
}

// Downloads every source in order: 0 when all are in place, else the run's verdict (-2 for a
// stop, -1 with the reason set for a failed download).
std::int64_t fetchSources(App& app, const job& j, std::FILE* logf) {
  const std::string root = cleanPath(j.root);
  figuresCleared cleared(app);
  const int count = static_cast<int>(j.srcs.size());
  for (int n = 0; n < count; ++n) {
    const source& s = j.srcs[static_cast<std::size_t>(n)];
    app.out(fmt::sprintf("Downloading %s (%s)\n", s.Repo, s.Ref), logf);
    const std::string dest = joinPath(j.root, s.Dir);
    // A manifest can come from the network: its folders stay under the root.
    if (!inside(root, dest)) {
      app.out(s.Dir + ": a folder outside the root\n", logf);
      app.setReason("Could not download " + s.Repo + ": its folder \"" + s.Dir +
                    "\" lies outside the build root.");
      return -1;
    }
    sourceMeter meter(app, s.Repo, n + 1, count);
    fetchStatus got = fetch(j.ctx.get_token(), s.Repo, s.Ref, dest, meter.watch(j.stall));
    if (got) {
      app.out(meter.doneLine(s.Repo), logf);
      continue;
    }
    // A stop makes the download fail too; the context tells it apart, not the error's text.
    if (j.ctx.stop_requested()) return -2;
    app.out(got.error().text() + "\n", logf);
    if (got.local()) {
      // The disk or the archive, not the connection: the cause itself is what helps.
      app.setReason("Could not unpack " + s.Repo + ": " + got.error().text());
    } else {
      app.setReason("Could not download " + s.Repo +
                    ". Check the internet connection and try again.");
    }
    return -1;
  }
  return 0;
}

std::string commandLine(const std::vector<std::string>& argv) {
  std::string line = "\n> ";
  for (std::size_t i = 0; i < argv.size(); ++i) line += (i ? " " : "") + argv[i];
  return line + "\n";
}

// Passes the terminal's output, cleaned, to `out` until the stream ends.
void pump(App& app, term::Proc& p, std::FILE* logf) {
  term::Cleaner cleaner;
  char buf[4096];
  for (;;) {
    auto n = p.Read(buf, sizeof buf);
    if (!n) break;
    if (*n > 0) app.out(cleaner.Clean(std::string_view(buf, *n)), logf);
  }
  app.out(cleaner.Flush(), logf);
}

}  // namespace

std::int64_t App::runBuild(job& j, std::FILE* logf) {
  if (j.argv.empty()) {
    setReason("This installer has no setup command for " + osName + ".");
    return -1;
  }
  // A folder that the system can start no program in is known before anything is downloaded.
  if (Status fits = startableFolder(j.dir); !fits) {
    out(fits.error().text() + "\n", logf);
    setReason(fits.error().text());
    return -1;
  }
  if (std::int64_t verdict = fetchSources(*this, j, logf); verdict != 0) return verdict;

  out(commandLine(j.argv), logf);
  auto started = term::Start(j.dir, j.argv[0], {j.argv.begin() + 1, j.argv.end()}, j.inherit);
  if (!started) {
    out(started.error().text() + "\n", logf);
    setReason("Could not start the setup: " + started.error().text());
    return -1;
  }
  std::shared_ptr<term::Proc> p = *started;
  bool stopNow = false;
  {
    mutexLock lock(mu);
    proc = p;
    stopNow = cancelled;
    lastOutput = std::chrono::steady_clock::now();
  }
  // A cancel that came while the process was being started found nothing to stop.
  if (stopNow) p->Kill();
  pump(*this, *p, logf);
  return p->Wait();
}

void App::out(std::string_view s, std::FILE* logf) {
  if (s.empty()) return;
  if (logf) writeLog(logf, s);
  addLines(s);
  nudge();
}

void App::addLines(std::string_view s) {
  mutexLock lock(mu);
  if (auto p = addOutput(lines, linesGone, lineCut, s)) {
    step = p->step;
    steps = p->steps;
    stepText = std::move(p->text);
  }
  if (lastOutput) lastOutput = std::chrono::steady_clock::now();
  ++news;
}

}  // namespace trellic
