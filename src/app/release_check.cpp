// The once-per-start check for a newer release of the launcher, announced by the header band.
#include "app/app.h"
#include "base/stamps.h"
#include "platform/fatal.h"

namespace trellic {

bool startReleaseCheck(App& app, const std::string& ver) {
  // Unstamped development builds, the screenshot mode and the catalog make no request.
  if (!ver.starts_with('v') || !app.shots.empty() || app.games) return false;
  // Read on the UI thread; the task touches only the fields guarded by `mu`.
  goGuarded([&app, repo = app.m.Repo, ver] {
    releaseLink found = app.sys->latest(repo, ver);
    mutexLock lock(app.mu);
    app.newTag = std::move(found.tag);
    app.newURL = std::move(found.url);
    ++app.news;
    // The task's last touch of the record, under the lock, as every task's wake-up.
    app.nudge();
  });
  return true;
}

bool startReleaseCheck(App& app) {
  return startReleaseCheck(app, version);
}

}  // namespace trellic
