// Unpacking a source archive into its folder, entry by entry, never holding an entry whole.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/utf8.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
#include "fetch/inflate.h"
#include "fetch/libs.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace trellic {
namespace {

namespace fs = std::filesystem;

// libzip's functions: called only once `unzip` or `extract` has found the library loaded.
const zipApi& zipLib() {
  return *zipLibrary();
}

// Why libzip could not be loaded, for `what`.
Status loaded(const std::string& what) {
  if (const auto& lib = zipLibrary(); !lib) {
    return Error(what + ": no zip reader (" + lib.error().text() + ")");
  }
  return {};
}

struct archiveClose {
  // Read-only: discarding frees the handle without writing anything back.
  void operator()(zip_t* z) const { zipLib().discard(z); }
};
using archive = std::unique_ptr<zip_t, archiveClose>;

struct entryClose {
  void operator()(zip_file_t* f) const { zipLib().fclose(f); }
};
using entryStream = std::unique_ptr<zip_file_t, entryClose>;

// "<what>: <libzip's message>" with the message's first letter lowered like the system's.
Error zipError(const std::string& what, zip_error_t* e) {
  std::string msg = zipLib().error_strerror(e);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return Error(what + ": " + msg);
}

Result<archive> openArchive(const std::string& path) {
  int code = 0;
  zip_t* z = zipLib().open(path.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t e;
    zipLib().error_init_with_code(&e, code);
    Error err = zipError("open " + path, &e);
    zipLib().error_fini(&e);
    return err;
  }
  return archive(z);
}

constexpr unsigned typeMask = 0170000, dirType = 0040000, linkType = 0120000;

// What an entry is, read from its external attributes the way the system that made it wrote
// them: a Unix mode in the upper 16 bits, or MS-DOS attribute bits.
struct entryKind {
  bool dir = false;
  bool link = false;
  unsigned execBits = 0;
};

entryKind kindOf(zip_t* z, zip_uint64_t i, std::string_view name) {
  entryKind k;
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zipLib().file_get_external_attributes(z, i, 0, &opsys, &attr) == 0) {
    if (opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X) {
      unsigned mode = attr >> 16;
      k.dir = (mode & typeMask) == dirType;
      k.link = (mode & typeMask) == linkType;
      k.execBits = mode & 0111;
    } else if (opsys == ZIP_OPSYS_DOS || opsys == ZIP_OPSYS_WINDOWS_NTFS ||
               opsys == ZIP_OPSYS_VFAT) {
      k.dir = (attr & 0x10) != 0;
    }
  }
  if (name.ends_with('/')) {
    k.dir = true;
    k.link = false;
  }
  return k;
}

// Keeps every write inside the destination's real folder. The lexical check on the entry's
// name can't see symbolic links already on disk (made by a setup script or by hand), through
// which a path that reads as inside would land elsewhere; folders are checked once each.
class confinement {
 public:
  explicit confinement(std::string dest) : dest_(std::move(dest)) {}

  // Creates the folder `dir` (the destination or below it) with its missing parents (0755)
  // once it is known to resolve inside the destination; false when it doesn't. Each folder is
  // checked and made once per unpack.
  Result<bool> makeFolder(const std::string& dir) {
    if (ready_.contains(dir)) return true;
    if (realDest_.empty()) {
      if (Status st = makeDirs(dest_, 0755); !st) return st.error();
      std::error_code ec;
      fs::path real = fs::canonical(fsPath(dest_), ec);
      if (ec) return Error("resolve " + dest_ + ": " + ec.message());
      realDest_ = pathText(real);
      if (!realDest_.ends_with(pathSeparator())) realDest_ += pathSeparator();
      ready_.insert(dest_);
    }
    if (madeUnderReady(dir)) return true;
    std::string existing = dir;
    while (!isDir(existing) && existing != dest_) existing = dirName(existing);
    if (!resolvesInside(existing)) return false;
    if (Status st = makeDirs(dir, 0755); !st) return st.error();
    ready_.insert(dir);
    if (existing != dir) made_.insert(dir);
    return true;
  }

  // Whether the file `p`, when it is a symbolic link already, points inside the destination. In
  // a folder that this unpack made nothing was there before it.
  bool fileInside(const std::string& p) const {
    if (made_.contains(dirName(p))) return true;
    std::error_code ec;
    return !fs::is_symlink(fs::symlink_status(fsPath(p), ec)) || resolvesInside(p);
  }

 private:
  // A folder made new in one already checked is inside as well: an archive's folders mostly
  // come one level at a time, each after its parent, and need no resolving of their path.
  // One that is there already is checked as any other.
  bool madeUnderReady(const std::string& dir) {
    const std::string parent = dirName(dir);
    if (parent == dir || !ready_.contains(parent) || isDir(dir) || !makeDirs(dir, 0755))
      return false;
    ready_.insert(dir);
    made_.insert(dir);
    return true;
  }

  bool resolvesInside(const std::string& p) const {
    std::error_code ec;
    fs::path real = fs::canonical(fsPath(p), ec);
    if (ec) return false;
    std::string text = pathText(real) + pathSeparator();
    return text.starts_with(realDest_);
  }

  std::string dest_;
  std::string realDest_;  // with a trailing separator
  std::unordered_set<std::string> ready_;
  std::unordered_set<std::string> made_;  // folders this unpack created
};

Error outside(std::string_view name) {
  return Error(std::string(name) + ": a path outside the folder");
}

Error stopped() {
  return Error("cancelled");
}

// A version-control folder never belongs in a source archive: unpacked, it would make the
// folder pass for a working copy, which later downloads leave alone for good. Compared the way
// case-insensitive systems compare names, which also drop trailing dots and blanks.
bool isGitName(std::string_view part) {
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.remove_suffix(1);
  return lowerText(part) == ".git";
}

bool holdsGitFolder(std::string_view rest) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = rest.find_first_of("/\\", from);
    if (isGitName(rest.substr(from, end == std::string_view::npos ? end : end - from))) {
      return true;
    }
    if (end == std::string_view::npos) return false;
    from = end + 1;
  }
}

// What one entry asks for, decided from its name and attributes alone.
struct entryPlan {
  enum { skip, outsideDest, folder, file, link } what = skip;
  std::string target;
  unsigned execBits = 0;
};

entryPlan planEntry(zip_t* z, zip_uint64_t index, std::string_view name, const std::string& dest,
                    const std::string& prefix) {
  entryPlan p;
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos || slash + 1 == name.size()) return p;
  std::string rest(name.substr(slash + 1));
  if (holdsGitFolder(rest)) return p;
  for (char& c : rest) c = c == '/' ? pathSeparator() : c;
  p.target = joinPath(dest, rest);
  if (!p.target.starts_with(prefix)) {
    p.what = entryPlan::outsideDest;
    return p;
  }
  const entryKind kind = kindOf(z, index, name);
  if (kind.link) {
    p.what = entryPlan::link;
    return p;
  }
  p.what = kind.dir ? entryPlan::folder : entryPlan::file;
  p.execBits = kind.execBits;
  return p;
}

// The sizes an archive declares: what it takes on disk once unpacked, and the least room its
// entries take inside the archive if none shares bytes with another.
struct declared {
  std::uint64_t unpacked = 0;
  std::uint64_t packed = 0;
};

Result<declared> declaredSizes(zip_t* z, zip_int64_t count, const std::string& dest,
                               const std::string& prefix) {
  // The end-of-directory record; each entry adds its local header (30 bytes), its directory
  // record (46 bytes), its name once and its compressed data.
  declared d{0, 22};
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t sb;
    zipLib().stat_init(&sb);
    const char* raw = zipLib().get_name(z, index, ZIP_FL_ENC_RAW);
    if (!raw || zipLib().stat_index(z, index, ZIP_FL_ENC_RAW, &sb) != 0) {
      return zipError("read entry " + std::to_string(i), zipLib().get_error(z));
    }
    const std::string_view name(raw);
    if (sb.valid & ZIP_STAT_COMP_SIZE) d.packed += 76 + name.size() + sb.comp_size;
    if ((sb.valid & ZIP_STAT_SIZE) &&
        planEntry(z, index, name, dest, prefix).what == entryPlan::file) {
      d.unpacked += sb.size;
    }
  }
  return d;
}

// Refuses an archive before anything of it is written when its entries share their data (one
// compressed stream read as many entries multiplies what a small download writes) or when the
// disk that receives it lacks the room its entries declare.
Status checkArchive(zip_t* z, zip_int64_t count, const std::string& zipPath,
                    const std::string& dest, const std::string& prefix, const unpackLimits& lim) {
  auto sizes = declaredSizes(z, count, dest, prefix);
  if (!sizes) return sizes.error();
  std::error_code ec;
  const std::uintmax_t archiveSize = std::filesystem::file_size(fsPath(zipPath), ec);
  if (!ec && sizes->packed > archiveSize) return Error("the archive's entries overlap");
  if (!lim.room) return {};
  // Without an answer from the system the writes themselves report a full disk.
  auto room = lim.room(dest);
  if (room && sizes->unpacked > *room) {
    return Error(dest + ": the archive needs " + sizeText(sizes->unpacked) + ", " +
                 sizeText(*room) + " are free");
  }
  return {};
}

bool isCommitId(std::string_view ref) {
  return ref.size() == 40 && std::all_of(ref.begin(), ref.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// A comment as an error names it: printable ASCII, and no more than a commit id's length and a
// little, since it comes from whoever made the archive.
std::string shownComment(std::string_view comment) {
  constexpr std::size_t most = 48;
  std::string out;
  for (char c : comment.substr(0, most)) out += c >= 0x20 && c < 0x7F ? c : '?';
  if (comment.size() > most) out += "\u2026";
  return out;
}

// The code host gives an archive of a commit that commit's id as its comment; a mirror that
// serves another revision under the same address is caught here, before anything is written.
Status checkRevision(zip_t* z, std::string_view want) {
  if (!isCommitId(want)) return {};
  int len = 0;
  const char* text = zipLib().get_archive_comment(z, &len, ZIP_FL_ENC_RAW);
  if (!text || len <= 0) return {};
  const std::string comment(trimSpace(std::string_view(text, static_cast<std::size_t>(len))));
  if (comment.empty() || lowerText(comment) == lowerText(want)) return {};
  return Error("the archive is of revision " + shownComment(comment) + ", not " +
               std::string(want));
}

// How many entries will be written as files (links included, which are skipped in turn).
std::int64_t fileCount(zip_t* z, zip_int64_t entries, const std::string& dest,
                       const std::string& prefix) {
  std::int64_t n = 0;
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zipLib().get_name(z, index, ZIP_FL_ENC_RAW);
    if (!raw) continue;
    const auto what = planEntry(z, index, raw, dest, prefix).what;
    if (what == entryPlan::file || what == entryPlan::link) ++n;
  }
  return n;
}

// --- Writing the files ----------------------------------------------------------------------

// A file entry to write, as the plan found it.
struct fileJob {
  zip_uint64_t index = 0;
  std::string target;
  unsigned mode = 0644;
};

// Files planned and not yet written: a bound on what the plan holds at a time.
constexpr std::size_t batchSize = 1024;

// Entries that are stored or deflated, and no larger than this packed and unpacked, are read
// raw and inflated whole in memory, then written in one piece; larger ones and other methods
// stream through libzip a block at a time.
constexpr zip_uint64_t wholeLimit = 1 << 20;

bool wholeFits(const zip_stat_t& sb) {
  constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                  ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  return (sb.valid & needed) == needed && sb.encryption_method == ZIP_EM_NONE &&
         (sb.comp_method == ZIP_CM_STORE || sb.comp_method == ZIP_CM_DEFLATE) &&
         sb.size <= wholeLimit && sb.comp_size <= wholeLimit;
}

Error zipErrorOf(const std::string& what, int code) {
  zip_error_t e;
  zipLib().error_init_with_code(&e, code);
  Error err = zipError(what, &e);
  zipLib().error_fini(&e);
  return err;
}

Error tooLong(const std::string& p, std::uint64_t allowed) {
  return Error(p + ": more data than the archive declares (" + sizeText(allowed) + ")");
}

Error tooShort(const std::string& p, std::uint64_t declared) {
  return Error(p + ": less data than the archive declares (" + sizeText(declared) + ")");
}

// Writes files of one archive through its own handle on it (libzip's handles are for one thread
// at a time), with buffers that it keeps from one file to the next.
class fileWriter {
 public:
  explicit fileWriter(zip_t* z) : z_(z) {}

  Status write(const fileJob& j, const std::stop_token& stop) {
    if (stop.stop_requested()) return stopped();
    zip_stat_t sb;
    zipLib().stat_init(&sb);
    if (zipLib().stat_index(z_, j.index, 0, &sb) != 0)
      return zipError("read entry " + j.target, zipLib().get_error(z_));
    if (!wholeFits(sb)) return extract(z_, j.index, j.target, j.mode, stop);
    auto data = unpack(j, sb);
    if (!data) return data.error();
    auto out = outFile::create(j.target, j.mode);
    if (!out) return out.error();
    if (Status st = out->write(*data); !st) return st;
    // Set on the open file, so a file that existed before gets the entry's bits too.
    if (Status st = out->setMode(j.mode); !st) return st;
    return out->close();
  }

 private:
  // The entry's data, read raw and inflated whole, its checksum checked.
  Result<std::string_view> unpack(const fileJob& j, const zip_stat_t& sb) {
    entryStream in(zipLib().fopen_index(z_, j.index, ZIP_FL_COMPRESSED));
    if (!in) return zipError("open entry " + j.target, zipLib().get_error(z_));
    packed_.resize(std::max<std::size_t>(packed_.size(), sb.comp_size));
    const zip_int64_t n = zipLib().fread(in.get(), packed_.data(), sb.comp_size);
    if (n < 0) return zipError("read entry " + j.target, zipLib().file_get_error(in.get()));
    if (static_cast<zip_uint64_t>(n) != sb.comp_size)
      return zipErrorOf("read entry " + j.target, ZIP_ER_EOF);
    std::string_view data(packed_.data(), sb.comp_size);
    if (sb.comp_method == ZIP_CM_STORE) {
      if (data.size() > sb.size) return tooLong(j.target, sb.size);
    } else {
      // A byte of room beyond the declared size tells data that goes on past it.
      unpacked_.resize(std::max<std::size_t>(unpacked_.size(), sb.size + 1));
      const auto r = inflater_.run(data, unpacked_.data(), sb.size + 1);
      if (r.how == wholeInflater::outcome::damaged)
        return zipErrorOf("read entry " + j.target, ZIP_ER_COMPRESSED_DATA);
      if (r.how == wholeInflater::outcome::more || r.size > sb.size)
        return tooLong(j.target, sb.size);
      data = std::string_view(unpacked_.data(), r.size);
    }
    // A checksum that matches data cut short would leave a short file unnoticed.
    if (data.size() < sb.size) return tooShort(j.target, sb.size);
    if (crcOf(data) != sb.crc) return zipErrorOf("read entry " + j.target, ZIP_ER_CRC);
    return data;
  }

  zip_t* z_;
  std::vector<char> packed_, unpacked_;
  wholeInflater inflater_;
};

// The files of one unpack, written by a helper thread with a handle of its own on the archive
// while the calling thread plans them, and by both once the plan is made. Tells `lim.onFile` of
// each, one call at a time.
class fileWriters {
 public:
  // A helper is worth its handle on the archive for `files` of some number only; one that can't
  // be had leaves the work to the calling thread.
  fileWriters(const std::string& zipPath, zip_t* z, const unpackLimits& lim, std::int64_t files,
              bool helped)
      : zipPath_(zipPath), first_(z), lim_(lim), files_(files) {
    if (helped) helper_ = std::jthread([this] { help(); });
  }

  ~fileWriters() { stopTaking(); }

  // Queues the next file in the archive's order. Past a bound on what the queue holds the
  // calling thread writes some itself before it plans on.
  void add(fileJob j) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back({next_++, std::move(j)});
    }
    more_.notify_one();
    while (!failed_ && queued() > batchSize) writeOne(first_);
  }

  // Ends the plan, writes what is queued and gives the first error in the archive's order, or
  // else `after`, which the plan stopped at.
  Status finish(Status after = {}) {
    {
      std::lock_guard lock(mu_);
      planned_ = true;
    }
    more_.notify_all();
    while (!failed_ && writeOne(first_)) {
    }
    if (helper_.joinable()) helper_.join();
    std::lock_guard lock(mu_);
    if (errors_.empty()) return after;
    return std::min_element(errors_.begin(), errors_.end(),
                            [](const auto& a, const auto& b) { return a.first < b.first; })
        ->second;
  }

  // A file entry that is skipped (a link) counts as done.
  void skipped() { told(); }

  // Whether a file failed: the plan goes no further then.
  bool failed() const { return failed_; }

 private:
  using queuedJob = std::pair<std::size_t, fileJob>;  // with its place in the archive's order

  void help() {
    auto z = openArchive(zipPath_);
    if (!z) return;
    secondArchive_ = std::move(*z);
    fileWriter w(secondArchive_.get());
    for (;;) {
      std::unique_lock lock(mu_);
      more_.wait(lock, [this] { return !queue_.empty() || planned_ || failed_; });
      if (failed_ || queue_.empty()) return;
      queuedJob j = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      write(w, j);
    }
  }

  std::size_t queued() {
    std::lock_guard lock(mu_);
    return queue_.size();
  }

  // Writes the next queued file; false when none is left.
  bool writeOne(fileWriter& w) {
    std::unique_lock lock(mu_);
    if (queue_.empty()) return false;
    queuedJob j = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    write(w, j);
    return true;
  }

  // Once a file failed no more are taken; every one taken before is written, so that all
  // files before the first failure in the archive's order are there.
  void write(fileWriter& w, const queuedJob& j) {
    if (Status st = w.write(j.second, lim_.stop); !st) {
      {
        std::lock_guard lock(mu_);
        errors_.emplace_back(j.first, std::move(st));
      }
      stopTaking();
      return;
    }
    told();
  }

  void stopTaking() {
    {
      std::lock_guard lock(mu_);
      failed_ = true;
    }
    more_.notify_all();
  }

  void told() {
    if (!lim_.onFile) return;
    std::lock_guard lock(toldMu_);
    lim_.onFile(++done_, files_);
  }

  const std::string& zipPath_;
  fileWriter first_;
  const unpackLimits& lim_;
  const std::int64_t files_;
  archive secondArchive_;  // the helper's
  std::mutex mu_;
  std::condition_variable more_;
  std::deque<queuedJob> queue_;
  std::size_t next_ = 0;
  bool planned_ = false;
  std::atomic<bool> failed_{false};
  std::vector<std::pair<std::size_t, Status>> errors_;
  std::mutex toldMu_;
  std::int64_t done_ = 0;
  std::jthread helper_;  // last: joined before the fields it uses go
};

}  // namespace

Result<std::uint64_t> unpackLimits::defaultRoom(const std::string& path) {
  return freeSpace(path);
}

Status extract(zip* z, std::uint64_t index, const std::string& p, unsigned mode,
               const std::stop_token& stop) {
  if (Status st = loaded("read entry " + p); !st) return st;
  zip_stat_t sb;
  zipLib().stat_init(&sb);
  if (zipLib().stat_index(z, index, 0, &sb) != 0)
    return zipError("read entry " + p, zipLib().get_error(z));
  // The declared size bounds the writing: a stream that decompresses to more is refused.
  const std::uint64_t allowed = (sb.valid & ZIP_STAT_SIZE) ? sb.size : 0;
  entryStream in(zipLib().fopen_index(z, index, 0));
  if (!in) return zipError("open entry " + p, zipLib().get_error(z));
  auto out = outFile::create(p, mode);
  if (!out) return out.error();
  constexpr size_t bufSize = 64 * 1024;
  auto buf = std::make_unique<char[]>(bufSize);
  std::uint64_t written = 0;
  for (;;) {
    if (stop.stop_requested()) return stopped();
    zip_int64_t n = zipLib().fread(in.get(), buf.get(), bufSize);
    if (n < 0) return zipError("read entry " + p, zipLib().file_get_error(in.get()));
    if (n == 0) break;
    const auto got = static_cast<std::uint64_t>(n);
    if (got > allowed - written) {
      return Error(p + ": more data than the archive declares (" + sizeText(allowed) + ")");
    }
    written += got;
    if (Status st = out->write(std::string_view(buf.get(), static_cast<size_t>(n))); !st) return st;
  }
  if (written < allowed) return tooShort(p, allowed);
  // Set on the open file, so a file that existed before gets the entry's bits too.
  if (Status st = out->setMode(mode); !st) return st;
  return out->close();
}

Status unzip(const std::string& zipPath, const std::string& destPath, const unpackLimits& lim) {
  if (Status st = loaded("open " + zipPath); !st) return st;
  auto z = openArchive(zipPath);
  if (!z) return z.error();
  // Absolute, so that "." has a prefix that every path inside it shares.
  std::error_code ec;
  const std::string dest = cleanPath(pathText(fs::absolute(fsPath(destPath), ec)));
  if (ec) return Error("resolve " + destPath + ": " + ec.message());
  const std::string prefix = dest.ends_with(pathSeparator()) ? dest : dest + pathSeparator();
  if (Status st = checkRevision(z->get(), lim.revision); !st) return st;
  const zip_int64_t count = zipLib().get_num_entries(z->get(), 0);
  if (Status st = checkArchive(z->get(), count, zipPath, dest, prefix, lim); !st) return st;
  confinement jail(dest);
  const std::int64_t files = lim.onFile ? fileCount(z->get(), count, dest, prefix) : 0;
  // Two threads pay for the second handle on the archive only for some files.
  fileWriters writers(zipPath, z->get(), lim, files, count >= 16);
  if (lim.onFile) lim.onFile(0, files);
  // The entries are planned in the archive's order, folders made on the way, and their files
  // written meanwhile. What the plan stops at is returned after the files before it.
  for (zip_int64_t i = 0; i < count && !writers.failed(); ++i) {
    if (lim.stop.stop_requested()) return writers.finish(stopped());
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zipLib().get_name(z->get(), index, ZIP_FL_ENC_RAW);
    if (!raw) return writers.finish(zipError("read " + zipPath, zipLib().get_error(z->get())));
    const std::string_view name(raw);
    entryPlan p = planEntry(z->get(), index, name, dest, prefix);
    if (p.what == entryPlan::skip) continue;
    if (p.what == entryPlan::outsideDest) return writers.finish(outside(name));
    if (p.what == entryPlan::link) {
      writers.skipped();
      continue;
    }
    const std::string folder = p.what == entryPlan::folder ? p.target : dirName(p.target);
    auto inside = jail.makeFolder(folder);
    if (!inside) return writers.finish(inside.error());
    if (!*inside) return writers.finish(outside(name));
    if (p.what == entryPlan::folder) continue;
    if (!jail.fileInside(p.target)) return writers.finish(outside(name));
    writers.add({index, std::move(p.target), 0644 | p.execBits});
  }
  return writers.finish();
}

}  // namespace trellic
