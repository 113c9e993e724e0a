// The build task's work: the downloads, then the setup on the pseudo terminal, its output
// cleaned and passed to `out`, and its exit code.
#include <fmt/printf.h>

#include "core/app.h"
#include "core/paths.h"
#include "core/stamps.h"
#include "fetch/fetch.h"
#include "term/cleaner.h"
#include "term/term.h"

namespace trellic {

std::int64_t App::runBuild(job& j, std::FILE* logf) {
  if (j.argv.empty()) {
    setReason("This installer has no setup command for " + osName + ".");
    return -1;
  }
  for (const source& s : j.srcs) {
    out(fmt::sprintf("Downloading %s (%s)\n", s.Repo, s.Ref), logf);
    Status got = fetch(j.ctx.get_token(), s.Repo, s.Ref, joinPath(j.root, s.Dir));
    if (!got) {
      if (j.ctx.stop_requested()) return -2;
      out(got.error().text() + "\n", logf);
      setReason("Could not download " + s.Repo + ". Check the internet connection and try again.");
      return -1;
    }
  }

  std::string line = "\n> ";
  for (std::size_t i = 0; i < j.argv.size(); ++i) line += (i ? " " : "") + j.argv[i];
  out(line + "\n", logf);
  auto started = term::Start(j.dir, j.argv[0], {j.argv.begin() + 1, j.argv.end()});
  if (!started) {
    out(started.error().text() + "\n", logf);
    setReason("Could not start the setup: " + started.error().text());
    return -1;
  }
  std::shared_ptr<term::Proc> p = *started;
  bool stopNow = false;
  {
    std::lock_guard lock(mu);
    proc = p;
    stopNow = cancelled;
  }
  // A cancel that came while the process was being started found nothing to stop.
  if (stopNow) p->Kill();

  term::Cleaner cleaner;
  char buf[4096];
  for (;;) {
    auto n = p->Read(buf, sizeof buf);
    if (!n) break;
    if (*n > 0) out(cleaner.Clean(std::string_view(buf, *n)), logf);
  }
  out(cleaner.Flush(), logf);
  return p->Wait();
}

}  // namespace trellic
