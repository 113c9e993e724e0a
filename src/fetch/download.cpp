// Downloading one repository's source archive and unpacking it.
#include <optional>

#include "core/paths.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
#include "fetch/http.h"

namespace trellic {

Status fetch(std::stop_token ctx, const std::string& repo, const std::string& ref,
             const std::string& dest, const fetchWatch& watch) {
  if (isDir(joinPath(dest, ".git"))) return {};
  const std::string url = archiveBase() + "/" + repo + "/archive/" + ref + ".zip";

  // Made only once a 200 has come, so a refused request leaves nothing behind.
  std::optional<tempFile> archive;
  std::optional<Error> createErr;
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
  http::reply r = http::send(url, {.timeout = {}, .stop = ctx}, [&](std::string_view piece) {
    if (Status st = open(); !st) return st;
    return archive->write(piece);
  }, slow);
  switch (r.k) {
    case http::reply::kind::transport:
      return *r.err;
    case http::reply::kind::status:
      return Error("downloading " + repo + ": " + r.status);
    case http::reply::kind::body:
      if (createErr) return *createErr;
      return wrap("downloading " + repo + ": ", *r.err);
    case http::reply::kind::done:
      break;
  }
  if (Status st = open(); !st) return st;
  return unzip(archive->path(), dest, watch.unpack);
}

}  // namespace trellic
