// Unpacking a source archive into its folder, entry by entry, never holding an entry whole.
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>

#include "base/paths.h"
#include "base/utf8.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
#include "platform/disk.h"
#include "platform/files.h"

namespace trellic {
namespace {

namespace fs = std::filesystem;

struct archiveClose {
  // Read-only: discarding frees the handle without writing anything back.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using archive = std::unique_ptr<zip_t, archiveClose>;

struct entryClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using entryStream = std::unique_ptr<zip_file_t, entryClose>;

// "<what>: <libzip's message>" with the message's first letter lowered like the system's.
Error zipError(const std::string& what, zip_error_t* e) {
  std::string msg = zip_error_strerror(e);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return Error(what + ": " + msg);
}

Result<archive> openArchive(const std::string& path) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    Error err = zipError("open " + path, &e);
    zip_error_fini(&e);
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
  if (zip_file_get_external_attributes(z, i, 0, &opsys, &attr) == 0) {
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
    }
    std::string existing = dir;
    while (!isDir(existing) && existing != dest_) existing = dirName(existing);
    if (!resolvesInside(existing)) return false;
    if (Status st = makeDirs(dir, 0755); !st) return st.error();
    ready_.insert(dir);
    return true;
  }

  // Whether the file `p`, when it is a symbolic link already, points inside the destination.
  bool fileInside(const std::string& p) const {
    std::error_code ec;
    return !fs::is_symlink(fs::symlink_status(fsPath(p), ec)) || resolvesInside(p);
  }

 private:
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
    zip_stat_init(&sb);
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    if (!raw || zip_stat_index(z, index, ZIP_FL_ENC_RAW, &sb) != 0) {
      return zipError("read entry " + std::to_string(i), zip_get_error(z));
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
  const char* text = zip_get_archive_comment(z, &len, ZIP_FL_ENC_RAW);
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
    const char* raw = zip_get_name(z, index, ZIP_FL_ENC_RAW);
    if (!raw) continue;
    const auto what = planEntry(z, index, raw, dest, prefix).what;
    if (what == entryPlan::file || what == entryPlan::link) ++n;
  }
  return n;
}

}  // namespace

Result<std::uint64_t> unpackLimits::defaultRoom(const std::string& path) {
  return freeSpace(path);
}

Status extract(zip* z, std::uint64_t index, const std::string& p, unsigned mode,
               const std::stop_token& stop) {
  zip_stat_t sb;
  zip_stat_init(&sb);
  if (zip_stat_index(z, index, 0, &sb) != 0) return zipError("read entry " + p, zip_get_error(z));
  // The declared size bounds the writing: a stream that decompresses to more is refused.
  const std::uint64_t allowed = (sb.valid & ZIP_STAT_SIZE) ? sb.size : 0;
  entryStream in(zip_fopen_index(z, index, 0));
  if (!in) return zipError("open entry " + p, zip_get_error(z));
  auto out = outFile::create(p, mode);
  if (!out) return out.error();
  constexpr size_t bufSize = 64 * 1024;
  auto buf = std::make_unique<char[]>(bufSize);
  std::uint64_t written = 0;
  for (;;) {
    if (stop.stop_requested()) return stopped();
    zip_int64_t n = zip_fread(in.get(), buf.get(), bufSize);
    if (n < 0) return zipError("read entry " + p, zip_file_get_error(in.get()));
    if (n == 0) break;
    const auto got = static_cast<std::uint64_t>(n);
    if (got > allowed - written) {
      return Error(p + ": more data than the archive declares (" + sizeText(allowed) + ")");
    }
    written += got;
    if (Status st = out->write(std::string_view(buf.get(), static_cast<size_t>(n))); !st) return st;
  }
  // Set on the open file, so a file that existed before gets the entry's bits too.
  if (Status st = out->setMode(mode); !st) return st;
  return out->close();
}

Status unzip(const std::string& zipPath, const std::string& destPath, const unpackLimits& lim) {
  auto z = openArchive(zipPath);
  if (!z) return z.error();
  // Absolute, so that "." has a prefix that every path inside it shares.
  std::error_code ec;
  const std::string dest = cleanPath(pathText(fs::absolute(fsPath(destPath), ec)));
  if (ec) return Error("resolve " + destPath + ": " + ec.message());
  const std::string prefix = dest.ends_with(pathSeparator()) ? dest : dest + pathSeparator();
  if (Status st = checkRevision(z->get(), lim.revision); !st) return st;
  const zip_int64_t count = zip_get_num_entries(z->get(), 0);
  if (Status st = checkArchive(z->get(), count, zipPath, dest, prefix, lim); !st) return st;
  confinement jail(dest);
  const std::int64_t files = lim.onFile ? fileCount(z->get(), count, dest, prefix) : 0;
  std::int64_t done = 0;
  if (lim.onFile) lim.onFile(0, files);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (lim.stop.stop_requested()) return stopped();
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(z->get(), index, ZIP_FL_ENC_RAW);
    if (!raw) return zipError("read " + zipPath, zip_get_error(z->get()));
    const std::string_view name(raw);
    const entryPlan p = planEntry(z->get(), index, name, dest, prefix);
    if (p.what == entryPlan::skip) continue;
    if (p.what == entryPlan::outsideDest) return outside(name);
    if (p.what == entryPlan::link) {
      if (lim.onFile) lim.onFile(++done, files);
      continue;
    }
    const std::string folder = p.what == entryPlan::folder ? p.target : dirName(p.target);
    auto inside = jail.makeFolder(folder);
    if (!inside) return inside.error();
    if (!*inside) return outside(name);
    if (p.what == entryPlan::folder) continue;
    if (!jail.fileInside(p.target)) return outside(name);
    if (Status st = extract(z->get(), index, p.target, 0644 | p.execBits, lim.stop); !st) return st;
    if (lim.onFile) lim.onFile(++done, files);
  }
  return {};
}

}  // namespace trellic
