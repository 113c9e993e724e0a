#pragma once
// Everything the launcher asks of the code host: source archives downloaded and unpacked into
// the root folder, the launcher's own release check, and the release lookup of the catalog.
//
// All requests are plain anonymous GETs through libcurl: redirects followed (at most 10, http
// and https only), the system's certificate store, and the usual proxy variables (http_proxy,
// https_proxy, no_proxy, ...) honoured by libcurl itself.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "base/manifest.h"
#include "base/result.h"
#include "base/services.h"
#include "fetch/http.h"

struct zip;  // libzip's archive (zip_t)

namespace trellic {

// The code host's base addresses, without a trailing slash. Each is the environment variable
// TRELLIC_API_BASE, TRELLIC_RAW_BASE or TRELLIC_ARCHIVE_BASE when set and not empty (tests and
// mirrors), else the code host's public address. Read on every call.
std::string apiBase();
std::string rawBase();
std::string archiveBase();

// Told when an archive starts to unpack and after each of its files has been written or
// skipped: the files done so far and how many the archive holds.
using unpackSink = std::function<void(std::int64_t done, std::int64_t count)>;

// What an unpack may be asked besides its files: to stop, how much room is left, and whom to
// tell of its progress.
struct unpackLimits {
  // A stop requested here ends the unpack with the error "cancelled" within one block.
  std::stop_token stop;
  // The room left at a path (the system's answer by default); no function, no check.
  std::function<Result<std::uint64_t>(const std::string&)> room = defaultRoom;
  // Hears of the start and of each file entry as it is done.
  unpackSink onFile;
  // The revision asked for. When it is a full commit id (40 hexadecimal digits) and the archive
  // names a revision in its comment, as the code host's archives of a commit do, the two must
  // agree: a mirror may serve another.
  std::string revision;

  static Result<std::uint64_t> defaultRoom(const std::string& path);
};

// The least a download must bring, in bytes a second over its stall span, to be making progress.
inline constexpr std::int64_t stallRate = 32;

// What a source download tells while it runs, on the downloading thread, and what bounds it;
// either sink may be left empty.
struct fetchWatch {
  http::progressSink transfer;  // as `http::watch::progress`
  unpackSink unpack;
  // A server that sends nothing for this long, or less than `stallRate` bytes a second on
  // average (a few kilobytes in two minutes), has the download end with an error.
  std::chrono::milliseconds stall = std::chrono::minutes(2);
  // The room left at a path, as `unpackLimits::room`: it bounds the archive in the temporary
  // folder as well as the files unpacked from it.
  std::function<Result<std::uint64_t>(const std::string&)> room = unpackLimits::defaultRoom;
};

// How `fetch` ended. A failure also tells whether it was the launcher's own side (the disk,
// the archive's contents) rather than the transfer, so that nobody is sent to check their
// internet connection for a full disk.
class [[nodiscard]] fetchStatus : public Status {
 public:
  fetchStatus() = default;
  fetchStatus(Status st, bool local) : Status(std::move(st)), local_(local && !ok()) {}
  bool local() const { return local_; }

 private:
  bool local_ = false;
};

// Downloads `repo` (owner/name) at `ref` as a zip archive and unpacks it into `dest`, dropping
// the archive's top folder. A `dest` holding a ".git" folder is a working copy and is left
// alone without any request. No time-out, only `watch.stall` for a server that went silent or
// slowed to a trickle; a stop requested on `ctx` aborts the transfer promptly, and the unpacking
// within one block of data. The archive passes through a temporary "trellic-<pid>-*.zip" in the
// system's temporary folder that never outlives the call; it is asked for as it is (a zip is
// compressed already), and a body that comes compressed all the same may take no more than the room
// that folder had when it began. Errors: a transport error as it is, "downloading <repo>: <status
// line>" for a status other than 200, "downloading <repo>: <cause>" when the body can't be copied
// (a stop, a stall or the want of room included), or the unpacking's error; the last two are
// `local` when the disk refused.
fetchStatus fetch(std::stop_token ctx, const std::string& repo, const std::string& ref,
                  const std::string& dest, const fetchWatch& watch = {});

// Unpacks the archive at `zipPath` into `dest`: each entry's name loses its first element;
// folders get 0755, files 0644 plus the entry's execute bits (also when they existed before);
// symbolic links and everything in a ".git" folder are skipped; nothing is deleted.
//
// Before anything is written the archive is refused with "the archive is of revision <comment>,
// not <revision>" when it is not of `lim.revision`, with "the archive's entries overlap" when
// its entries together are larger than the archive (they share their data), and with "<dest>:
// the archive needs 5.0 GB, 1.2 GB are free" when the sizes its files declare exceed the room
// left. An entry that would land outside `dest` stops the unpack with "<entry name>: a path
// outside the folder" before anything of it is written; what was written before stays. Neither
// the archive nor an entry is held in memory.
Status unzip(const std::string& zipPath, const std::string& dest, const unpackLimits& lim = {});

// Streams entry `index` of `archive` into the file `p`, created with `mode` or truncated, then
// gives `p` exactly the bits `mode`. Data beyond the entry's declared size is an error ("<p>:
// more data than the archive declares (10 bytes)"), and so is a stop ("cancelled"); either
// leaves the partly written file, as a copy error does.
Status extract(zip* archive, std::uint64_t index, const std::string& p, unsigned mode,
               const std::stop_token& stop = {});

// One GET with a 20-second limit for the whole exchange; the whole body of a 200 reply, else
// "<url>: <status line>" or the transport error. For small documents only: a body beyond 4 MB
// is cut off with "<url>: the reply is larger than 4 MB" (the release check reads its list
// under the same cap).
Result<std::string> get(const std::string& url);

// The first published (non-draft) release of a release list (JSON), unless its tag is exactly
// `running` (the launcher's version); two empty texts otherwise, also for a list that doesn't
// decode.
releaseLink newer(std::string_view list, const std::string& running);

// Whether a release tag can be shown as it is: at most `maxTagRunes` code points of UTF-8,
// none of them a control character, a line or paragraph separator, or a mark that turns the
// direction of the text around it.
inline constexpr std::size_t maxTagRunes = 100;
bool showableTag(std::string_view tag);

// Asks the code host for the newest releases of `repo` (5 seconds at most) and returns
// `newer` of the reply; two empty texts on every failure, and also when the tag is not
// `showableTag` or the page's address is not an "https://" one of at most 2000 bytes: the
// header band shows the one and keeps the other for the whole run.
releaseLink latest(const std::string& repo, const std::string& running);

// A project's newest published release and the manifest stored at its tag.
struct releaseInfo {
  std::string tag;
  manifest m;
};

// The release lookup of the catalog: the newest published tag of `repo` and the manifest
// "launcher/launcher.json" at that tag. Errors: `get`'s, "<repo> has no release yet", or the
// manifest's decoding error.
Result<releaseInfo> release(const std::string& repo);

}  // namespace trellic
