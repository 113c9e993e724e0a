// One build from the click to the verdict: `build` starts a run on a background task, `finish`
// judges its outcome and queues the end step for the frame loop, `cancel` stops it.
#include <fmt/printf.h>

#include <thread>

#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "runner/output.h"
#include "term/term.h"

namespace trellic {
namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) r += sep;
    r += parts[i];
  }
  return r;
}

// The sources (the project itself at the build's revision first, then the manifest's) and
// the setup's command line of a new run.
job makeJob(const App& app) {
  job j;
  j.root = app.st.Root;
  j.dir = app.repoDir();
  j.argv = app.setupCommand();
  j.srcs.push_back(source{app.m.Repo, app.commit, app.m.name()});
  j.srcs.insert(j.srcs.end(), app.m.Sources.begin(), app.m.Sources.end());
  j.stall = app.stallLimit;
  return j;
}

// Creates the run's log in "logs" under the root and writes its header; without a log (the
// folder or file cannot be made) the run goes on all the same.
buildLog openBuildLog(const App& app, const job& j, std::time_t started) {
  std::string dir = joinPath(j.root, "logs");
  if (!makeDirs(dir, 0755)) return {};
  auto made = createBuildLog(dir, app.m.name(), started);
  if (!made) return {};
  writeLog(made->file.get(), logHeader(app.m.Repo, app.commit, app.st.Game, j.dir));
  return std::move(*made);
}

// The lock of the build folder, a file in "logs" beside the build logs: one build per folder
// at a time, also across launchers. The setup's whole tree holds it too, so a build whose
// processes outlive their launcher keeps the next one out. A lock that cannot be made (the
// folder is not writable) leaves the run unguarded; the run then meets the same trouble and
// reports it.
Result<fileLock> lockBuildFolder(const std::string& root, const std::string& name) {
  const std::string dir = joinPath(root, "logs");
  if (Status st = makeDirs(dir, 0755); !st) return st.error();
  return fileLock::take(lockName(dir, name));
}

// The setup's own reason is one sentence; a line of megabytes after the marker would be wrapped
// on every frame of the fail screen and written whole into the launcher log. The whole line
// stays in the build log.
std::string shortReason(const std::string& s) {
  constexpr std::size_t most = 1000;  // code points, far more than the fail screen shows
  std::size_t at = 0, kept = 0;
  while (at < s.size() && kept < most) {
    std::size_t len = 1;
    decodeRune(std::string_view(s).substr(at), len);
    at += len;
    ++kept;
  }
  return at < s.size() ? s.substr(0, at) + "\u2026" : s;
}

// A setup that ended well but left nothing to play would leave the fail screen without a word,
// unless it said why itself.
void sayNoLauncher(App& app) {
  mutexLock lock(app.mu);
  if (app.reason.empty()) app.reason = "The setup finished but left no launcher to play.";
}

// The run's last step, on the frame loop: the verdict picks the screen. After a stop the
// screen stays where the cancel put it.
void endStep(App& app, std::int64_t code) {
  // A build takes long enough for the user to turn to something else; the end is news then.
  if (code != -2 && !app.in.focused) app.attention = true;
  app.findLaunchers();
  if (code == 0 && !app.launchers.empty()) {
    app.st.Built = app.commit;
    app.save();
    app.scr = scrDone;
  } else if (code != -2) {
    if (code == 0) sayNoLauncher(app);
    app.scr = scrFail;
  }
}

}  // namespace

std::vector<std::string> App::setupCommand() const {
  std::vector<std::string> argv = perOS(m.Setup);
  std::string choices = joined(m.picked(st.Picked.value_or(std::vector<std::string>{})), ",");
  for (std::string& a : argv) {
    replaceAll(a, "{game}", st.Game);
    replaceAll(a, "{choices}", choices);
  }
  return argv;
}

void App::setReason(const std::string& s) {
  mutexLock lock(mu);
  reason = s;
}

void App::build() {
  if (!m.isGame(st.Game)) return;
  {
    mutexLock lock(mu);
    if (running) {
      msg = "The last build is still stopping. Try again in a moment.";
      return;
    }
  }
  auto folderLock = std::make_shared<fileLock>();
  if (auto taken = lockBuildFolder(st.Root, m.name())) {
    if (!taken->held()) {
      msg = busyFolderText(lockName(joinPath(st.Root, "logs"), m.name()));
      return;
    }
    // Tells a later start whose lock it finds held whether its launcher still runs.
    (void)taken->markOwner();
    *folderLock = std::move(*taken);
  }
  save();
  job j = makeJob(*this);
  j.inherit = folderLock->native();
  auto now = std::chrono::system_clock::now();
  {
    mutexLock lock(mu);
    scr = scrWork;
    msg.clear();
    details = false;
    lines = {""};
    lineCut = false;
    step = 0;
    steps = 0;
    stepText = fetchStepText;
    fetching = {};
    lastOutput.reset();
    linesGone = 0;
    reason.clear();
    start = now;
    running = true;
    cancelled = false;
    stop = [ctx = j.ctx]() mutable { ctx.request_stop(); };
  }
  detailTop.reset();
  buildLog log = openBuildLog(*this, j, std::chrono::system_clock::to_time_t(now));
  logPath = log.path;
  goGuarded([this, j = std::move(j), raw = log.file.release(), folderLock]() mutable {
    logFile owned(raw);
    std::int64_t code = runBuild(j, owned.get());
    // Released before `finish` clears `running`, so that the next run of this launcher never
    // finds its own lock still taken.
    folderLock->release();
    finish(code, owned.release());
  });
}

void App::finish(std::int64_t code, std::FILE* logf) {
  logFile log(logf);
  mutexLock lock(mu);
  proc.reset();
  running = false;
  if (stop) stop();
  if (cancelled) {
    reason = "stopped by the player";
    code = -2;
  }
  later.push_back([this, code] { endStep(*this, code); });
  if (reason.empty()) reason = shortReason(stoppedReason(lines));
  if (reason.empty() && code != 0)
    reason = fmt::sprintf("The setup ended with exit code %d.", code);
  // An error's text can come from outside as well; the fail screen shows no control.
  reason = upperFirst(dropControls(reason));
  if (log) {
    writeLog(log.get(), logClosing(code, std::chrono::system_clock::now() - start));
    note("setup exit %d: %s (its output: %s)", code, reason, logPath);
    log.reset();
  } else {
    note("setup exit %d: %s", code, reason);
  }
  // The wake-up is the build task's last touch of the record, made while `mu` is still held:
  // whoever sees `running` false under the lock may then drop the record at once.
  nudge();
}

bool App::awaitRunEnd(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      mutexLock lock(mu);
      if (!running) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void App::cancel() {
  std::shared_ptr<term::Proc> p;
  std::function<void()> stopDownloads;
  // The launchers of an earlier build are still there to play.
  const screen next = screenAfterStop();
  {
    mutexLock lock(mu);
    p = proc;
    stopDownloads = stop;
    cancelled = true;
    scr = next;
    msg = "Stopped. Build again to carry on: finished steps are kept.";
  }
  if (stopDownloads) stopDownloads();
  // The frame loop never waits for the process tree to go.
  if (p) goPlain([p] { p->Kill(); });
}

}  // namespace trellic
