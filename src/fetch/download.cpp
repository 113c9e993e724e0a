// Downloading one repository's source archive and unpacking it.
#include <algorithm>
#include <optional>

#include "base/paths.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
#include "fetch/http.h"
#include "platform/disk.h"

namespace trellic {

namespace {

// The temporary archive, made only once a 200 has come so that a refused request leaves
// nothing behind, and bounded by the room its folder had then: a body that the server
// compressed for the transfer although asked not to may inflate far beyond what came.
class archiveFile {
 public:
  explicit archiveFile(const fetchWatch& watch) : watch_(watch) {}

  Status write(std::string_view piece) {
    if (Status st = open(); !st) return st;
    if (room_ && piece.size() > *room_ - written_) {
      return Error("the archive does not fit in the " + sizeText(*room_) +
                   " free in the temporary folder " + dirName(file_->path()));
    }
    written_ += piece.size();
    return file_->write(piece);
  }

  Status open() {
    if (file_) return {};
    auto t = tempFile::create("trellic-*.zip");
    if (!t) {
      createErr_ = t.error();
      return t.error();
    }
    file_.emplace(std::move(*t));
    // Without an answer from the system the writes themselves report a full disk.
    if (watch_.room) {
      if (auto r = watch_.room(dirName(file_->path()))) room_ = *r;
    }
    return {};
  }

  const std::optional<Error>& createError() const { return createErr_; }
  const std::string& path() const { return file_->path(); }

 private:
  const fetchWatch& watch_;
  std::optional<tempFile> file_;
  std::optional<Error> createErr_;
  std::optional<std::uint64_t> room_;
  std::uint64_t written_ = 0;
};

}  // namespace

fetchStatus fetch(std::stop_token ctx, const std::string& repo, const std::string& ref,
                  const std::string& dest, const fetchWatch& watch) {
  if (isDir(joinPath(dest, ".git"))) return {};
  const std::string url = archiveBase() + "/" + repo + "/archive/" + ref + ".zip";

  archiveFile archive(watch);
  bool diskRefused = false;
  const std::int64_t least = std::max<std::int64_t>(1, stallRate * watch.stall.count() / 1000);
  const http::watch slow{.stall = watch.stall, .least = least, .progress = watch.transfer};
  http::reply r = http::send(
      url, {.timeout = {}, .stop = ctx, .compressed = false},
      [&](std::string_view piece) {
        Status st = archive.write(piece);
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
      if (archive.createError()) return {*archive.createError(), true};
      return {wrap("downloading " + repo + ": ", *r.err), diskRefused && !ctx.stop_requested()};
    case http::reply::kind::done:
      break;
  }
  if (Status st = archive.open(); !st) return {st, true};
  return {unzip(archive.path(), dest,
                {.stop = ctx, .room = watch.room, .onFile = watch.unpack, .revision = ref}),
          true};
}

}  // namespace trellic
