// Unpacking a source archive into its folder, entry by entry, never holding an entry whole.
#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_set>

#include "core/paths.h"
#include "fetch/fetch.h"
#include "fetch/file.h"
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

// The part of an entry's name below the archive's top folder; empty for the top folder itself
// and for names without one, which are skipped.
std::string_view belowTop(std::string_view name) {
  size_t slash = name.find('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
}

// How many entries will be written as files (links included, which are skipped in turn).
std::int64_t fileCount(zip_t* z, zip_int64_t entries) {
  std::int64_t n = 0;
  for (zip_int64_t i = 0; i < entries; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw && !belowTop(raw).empty() && !kindOf(z, static_cast<zip_uint64_t>(i), raw).dir) ++n;
  }
  return n;
}

}  // namespace

Status extract(zip* z, std::uint64_t index, const std::string& p, unsigned mode) {
  entryStream in(zip_fopen_index(z, index, 0));
  if (!in) return zipError("open entry " + p, zip_get_error(z));
  auto out = outFile::create(p, mode);
  if (!out) return out.error();
  constexpr size_t bufSize = 64 * 1024;
  auto buf = std::make_unique<char[]>(bufSize);
  for (;;) {
    zip_int64_t n = zip_fread(in.get(), buf.get(), bufSize);
    if (n < 0) return zipError("read entry " + p, zip_file_get_error(in.get()));
    if (n == 0) break;
    if (Status st = out->write(std::string_view(buf.get(), static_cast<size_t>(n))); !st) return st;
  }
  // Set on the open file, so a file that existed before gets the entry's bits too.
  if (Status st = out->setMode(mode); !st) return st;
  return out->close();
}

Status unzip(const std::string& zipPath, const std::string& destPath, const unpackSink& onFile) {
  auto z = openArchive(zipPath);
  if (!z) return z.error();
  // Absolute, so that "." has a prefix that every path inside it shares.
  std::error_code ec;
  const std::string dest = cleanPath(pathText(fs::absolute(fsPath(destPath), ec)));
  if (ec) return Error("resolve " + destPath + ": " + ec.message());
  const std::string prefix = dest.ends_with(pathSeparator()) ? dest : dest + pathSeparator();
  confinement jail(dest);
  zip_int64_t count = zip_get_num_entries(z->get(), 0);
  const std::int64_t files = onFile ? fileCount(z->get(), count) : 0;
  std::int64_t done = 0;
  if (onFile) onFile(0, files);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(z->get(), index, ZIP_FL_ENC_RAW);
    if (!raw) return zipError("read " + zipPath, zip_get_error(z->get()));
    std::string_view name(raw);
    size_t slash = name.find('/');
    if (slash == std::string_view::npos || slash + 1 == name.size()) continue;
    std::string rest(name.substr(slash + 1));
    for (char& c : rest) c = c == '/' ? pathSeparator() : c;
    std::string target = joinPath(dest, rest);
    if (!target.starts_with(prefix)) return outside(name);

    entryKind kind = kindOf(z->get(), index, name);
    if (kind.link) {
      if (onFile) onFile(++done, files);
      continue;
    }
    const std::string folder = kind.dir ? target : dirName(target);
    auto inside = jail.makeFolder(folder);
    if (!inside) return inside.error();
    if (!*inside) return outside(name);
    if (kind.dir) continue;
    if (!jail.fileInside(target)) return outside(name);
    if (Status st = extract(z->get(), index, target, 0644 | kind.execBits); !st) return st;
    if (onFile) onFile(++done, files);
  }
  return {};
}

}  // namespace trellic
