// Downloading one repository's source archive and unpacking it.
#include <optional>

#include "base/paths.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
#include "fetch/http.h"

namespace trellic {

fetchStatus fetch(std::stop_token ctx, const std::string& repo, const std::string& ref,
                  const std::string& dest, const fetchWatch& watch) {
  if (isDir(joinPath(dest, ".git"))) return {};
  const std::string url = archiveBase() + "/" + repo + "/archive/" + ref + ".zip";

  // Made only once a 200 has come, so a refused request leaves nothing behind.
  std::optional<tempFile> archive;
  std::optional<Error> createErr;
  bool diskRefused = false;
  auto open = [&]() -> Status {
    if (archive) return {};
    auto t = tempFile::create("trellic-*.zip");
    if (!t) {
      createErr = t.error();
      return t.error();
    }
    archive.emplace(std::move(*t));
    return {};
  };

  const http::watch slow{.stall = watch.stall, .progress = watch.transfer};
  http::reply r = http::send(
      url, {.timeout = {}, .stop = ctx},
      [&](std::string_view piece) {
        Status st = open();
        if (st) st = archive->write(piece);
        diskRefused = !st;
        return st;
      },
      slow);
  switch (r.k) {
    case http::reply::kind::transport:
      return {*r.err, false};
    case http::reply::kind::status:
      return {Error("downloading " + repo + ": " + r.status), false};
    case http::reply::kind::body:
      if (createErr) return {*createErr, true};
      return {wrap("downloading " + repo + ": ", *r.err), diskRefused && !ctx.stop_requested()};
    case http::reply::kind::done:
      break;
  }
  if (Status st = open(); !st) return {st, true};
  return {unzip(archive->path(), dest, {.stop = ctx, .onFile = watch.unpack}), true};
}

}  // namespace trellic
