#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/leftovers.h"
#include "app/options.h"
#include "base/stamps.h"
#include "platform/fatal.h"

namespace trellic {

int runLauncher(int argc, char** argv) {
  installGuard();
  int status = 0;
  guarded([&] {
    const std::string program = argc > 0 ? argv[0] : "trellic-launcher";
    const bool allDefault = all == "true";
    parsed p =
        parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), allDefault);
    if (p.result == parsed::help) {
      std::fputs(usage(program, allDefault).c_str(), stdout);
      status = 0;
      return;
    }
    if (p.result == parsed::invalid) {
      std::fprintf(stderr, "%s\n%s", p.error.c_str(), usage(program, allDefault).c_str());
      status = 2;
      return;
    }
    note("start %s %s (%s)", program, version, commit);
    auto made = newApp(p.opts.allGames);
    if (!made) fatal(made.error());
    // The record is never destroyed: tasks it started (a build that is still finishing after
    // the window closed) may use it until the process ends.
    App& app = *made->release();
    app.shots = p.opts.shots;
    if (p.opts.build) app.build();
    // What needs no window waits for the first frame: the sweep of what killed launchers left,
    // and the release check, whose thread and network stack would only compete with the
    // window's start-up.
    status = runWindow(app, [&app] {
      sweepLeftovers();
      startReleaseCheck(app);
    });
    // The window has gone; a run that was stopped by the close gets a moment to remove its
    // temporary archive and close its log. What still runs after that is abandoned.
    (void)app.awaitRunEnd(std::chrono::seconds(3));
  });
  return status;
}

}  // namespace trellic
