/*
 * Lets libzip read an archive through positioned reads on a descriptor. openArchiveFile checks the
 * file, wraps it in an archiveFile and registers the static call function, through which libzip
 * sends its commands to answer. Seeks only change pos_; small reads are copied from one block that
 * fill loads, large ones bypass it. Once the source exists, its free command is what deletes the
 * object.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fetch/archive_source.h"
#include "os/handle_posix.h"

namespace trellic {
namespace {

// One open archive file: its size, the reader's position and a block read ahead.
class archiveFile {
 public:
  archiveFile(const zipSourceApi& api, os::Fd fd, const struct stat& st)
      : api_(api),
        fd_(std::move(fd)),
        size_(static_cast<zip_uint64_t>(st.st_size)),
        mtime_(st.st_mtime) {}

  static zip_int64_t call(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<archiveFile*>(self)->answer(data, len, cmd);
  }

 private:
  static constexpr std::size_t blockSize = 256 * 1024;

  zip_int64_t answer(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        // The block read ahead stays valid across a reopening, since it is tied to a file offset
        // and not to pos_.
        pos_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), len);
      case ZIP_SOURCE_CLOSE:
        // The descriptor is kept, because libzip may open the same source again.
        return 0;
      case ZIP_SOURCE_STAT:
        return stat(data, len);
      case ZIP_SOURCE_ERROR:
        return error(data, len);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SEEK:
        return seek(data, len);
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(pos_);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  // Keeps the codes for a later ZIP_SOURCE_ERROR command and returns the -1 that tells libzip to
  // ask for them.
  zip_int64_t fail(int zipCode, int sysCode) {
    zipErr_ = zipCode;
    sysErr_ = sysCode;
    return -1;
  }

  // Mixes buffered and direct reads until len bytes or the end is reached. With a full block at
  // offset 0, reading 100 bytes at 262100 takes 44 from it, then fill loads the block at 262144
  // and gives the other 56. On an error pos_ does not move.
  zip_int64_t read(char* out, zip_uint64_t len) {
    len = std::min(len, pos_ < size_ ? size_ - pos_ : 0);
    zip_uint64_t done = 0;
    while (done < len) {
      const zip_uint64_t at = pos_ + done;
      const zip_uint64_t want = len - done;
      if (at >= blockAt_ && at < blockAt_ + block_.size()) {
        const auto n = std::min<zip_uint64_t>(want, blockAt_ + block_.size() - at);
        std::memcpy(out + done, block_.data() + (at - blockAt_), n);
        done += n;
      } else if (want >= blockSize) {
        // Large reads go straight to the caller's buffer.
        const ssize_t n = ::pread(fd_.get(), out + done, want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ZIP_ER_READ, errno);
        if (n == 0) break;
        done += static_cast<zip_uint64_t>(n);
      } else if (!fill(at)) {
        return -1;
      } else if (block_.empty()) {
        // The file has become shorter than size_ since it was opened; what was read so far is
        // returned.
        break;
      }
    }
    pos_ += done;
    return static_cast<zip_int64_t>(done);
  }

  // The size of block_ is the number of valid bytes from blockAt_ on, so it is cut to what pread
  // delivered. Nothing read leaves it empty, which read takes as the end.
  bool fill(zip_uint64_t at) {
    block_.resize(blockSize);
    for (;;) {
      const ssize_t n = ::pread(fd_.get(), block_.data(), blockSize, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Without this the resized buffer would pass for file content at the old blockAt_.
        block_.clear();
        fail(ZIP_ER_READ, errno);
        return false;
      }
      block_.resize(static_cast<std::size_t>(n));
      blockAt_ = at;
      return true;
    }
  }

  zip_int64_t seek(void* data, zip_uint64_t len) {
    if (len < sizeof(zip_source_args_seek_t)) return fail(ZIP_ER_INVAL, 0);
    const auto* args = static_cast<const zip_source_args_seek_t*>(data);
    zip_int64_t from = 0;
    switch (args->whence) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        from = static_cast<zip_int64_t>(pos_);
        break;
      case SEEK_END:
        from = static_cast<zip_int64_t>(size_);
        break;
      default:
        return fail(ZIP_ER_INVAL, 0);
    }
    const zip_int64_t to = from + args->offset;
    // The end itself is a valid position. In a file of 1000 bytes, offset -22 from SEEK_END gives
    // 978.
    if (to < 0 || static_cast<zip_uint64_t>(to) > size_) return fail(ZIP_ER_INVAL, 0);
    pos_ = static_cast<zip_uint64_t>(to);
    return 0;
  }

  zip_int64_t stat(void* data, zip_uint64_t len) {
    if (len < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
    auto* st = static_cast<zip_stat_t*>(data);
    api_.stat_init(st);
    st->size = size_;
    st->mtime = mtime_;
    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
  }

  zip_int64_t error(void* data, zip_uint64_t len) {
    // Returns -1 without fail, which would overwrite the very codes being asked for.
    if (len < 2 * sizeof(int)) return -1;
    const int codes[2] = {zipErr_, sysErr_};
    std::memcpy(data, codes, sizeof codes);
    return sizeof codes;
  }

  // Held by reference, so the function table must outlive the source.
  const zipSourceApi& api_;
  os::Fd fd_;
  // Taken once at opening: a file that grows later is still read only up to this size.
  const zip_uint64_t size_;
  const time_t mtime_;
  zip_uint64_t pos_ = 0;
  std::vector<char> block_;
  zip_uint64_t blockAt_ = 0;
  int zipErr_ = ZIP_ER_OK;
  int sysErr_ = 0;
};

}  // namespace

std::optional<zip_t*> openArchiveFile(const zipSourceApi& api, const char* path, int flags,
                                      int* error) {
  // O_NONBLOCK keeps the open from hanging on a named pipe, which the S_ISREG test then turns
  // away.
  os::Fd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  zip_error_t e;
  api.error_init(&e);
  auto file = std::make_unique<archiveFile>(api, std::move(fd), st);
  zip_source_t* src = api.function_create(&archiveFile::call, file.get(), &e);
  // No source took the object over, so the unique_ptr still frees it.
  if (!src) {
    api.error_fini(&e);
    return std::nullopt;
  }
  // The source owns the file from here: freeing the source frees it.
  file.release();
  zip_t* z = api.open_from_source(src, flags, &e);
  // A failed open leaves the source with the caller, so it is freed here; after a success the
  // archive owns it. The null z is returned as a value, unlike nullopt, because *error already
  // tells the reason.
  if (!z) {
    if (error) *error = api.error_code_zip(&e);
    api.source_free(src);
  }
  api.error_fini(&e);
  return z;
}

}  // namespace trellic
