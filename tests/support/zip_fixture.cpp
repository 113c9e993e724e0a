/*
 * Builds zip archives for tests in two ways: some functions write them through libzip, others
 * patch the bytes of a finished archive. The patching functions first locate the directory and end
 * records, which also rejects input of the wrong shape, and then edit fields at fixed offsets from
 * them. While libzip is writing, the handle sits in a unique_ptr that discards the archive when an
 * error throws, so it must be released once zip_close has succeeded.
 */
#include "support/zip_fixture.h"

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <stdexcept>

#include "support/sandbox.h"

namespace testing_support {
namespace {

struct discard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using writer = std::unique_ptr<zip_t, discard>;

// The message is built from the handle's error state before unwinding discards the handle.
[[noreturn]] void fail(const std::string& what, zip_t* z) {
  throw std::runtime_error(what + ": " + zip_strerror(z));
}

zip_int64_t addData(zip_t* z, const zipItem& it) {
  // The data is read when the archive is written, while `it` is still alive.
  zip_source_t* src = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
  if (!src) fail("source " + it.name, z);
  // With the overwrite flag, a repeated name replaces the earlier entry instead of failing.
  zip_int64_t i = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (i < 0) {
    // libzip takes ownership of the source only when the add succeeds, so after a failure it is
    // still ours to free.
    zip_source_free(src);
    fail("add " + it.name, z);
  }
  return i;
}

}  // namespace

void makeZip(const std::filesystem::path& path, const std::vector<zipItem>& items,
             const std::string& comment) {
  int code = 0;
  writer z(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) throw std::runtime_error("cannot create " + path.string());
  for (const zipItem& it : items) {
    zip_int64_t i = 0;
    unsigned type = S_IFREG;
    if (it.k == zipItem::kind::dir) {
      i = zip_dir_add(z.get(), it.name.c_str(), ZIP_FL_ENC_UTF_8);
      if (i < 0) fail("add " + it.name, z.get());
      type = S_IFDIR;
    } else {
      i = addData(z.get(), it);
      if (it.k == zipItem::kind::link) type = S_IFLNK;
      if (it.stored &&
          zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) < 0) {
        fail("store " + it.name, z.get());
      }
    }
    // The Unix mode goes in the upper 16 bits. A file with mode 0755 gives 0100755, which is
    // 0x81ED, and so the attribute 0x81ED0000. The mask keeps type bits in `mode` from mixing with
    // the chosen type.
    auto attr = static_cast<zip_uint32_t>(type | (it.mode & 07777)) << 16;
    auto index = static_cast<zip_uint64_t>(i);
    if (zip_file_set_external_attributes(z.get(), index, 0, ZIP_OPSYS_UNIX, attr) < 0) {
      fail("mode " + it.name, z.get());
    }
  }
  if (!comment.empty() && zip_set_archive_comment(z.get(), comment.data(),
                                                  static_cast<zip_uint16_t>(comment.size())) < 0) {
    fail("comment", z.get());
  }
  // zip_close frees the handle only when it succeeds.
  if (zip_close(z.get()) < 0) fail("write " + path.string(), z.get());
  z.release();
}

std::string zipBytes(const std::vector<zipItem>& items, const std::string& comment) {
  std::filesystem::path p = freshDir("zip") / "fixture.zip";
  makeZip(p, items, comment);
  return readFile(p);
}

namespace {

// Little-endian: the loop starts at the highest byte, so 50 4b 05 06 reads as 0x06054b50. The
// unsigned char cast prevents sign extension, and at() throws when the field runs past the end.
std::uint32_t read32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
  return v;
}

std::uint16_t read16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                    static_cast<unsigned char>(b.at(at + 1)) << 8);
}

void write32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void write16(std::string& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<char>(v & 0xFF);
  b.at(at + 1) = static_cast<char>(v >> 8);
}

// Where the single entry's directory record and the end record lie.
struct layout {
  std::size_t dir;  // the directory record
  std::size_t dirLen;
  std::size_t end;  // the end-of-directory record
};

layout singleEntry(const std::string& zip) {
  if (zip.size() < 22) throw std::runtime_error("not an archive");
  // Without a comment the end record is exactly the last 22 bytes. It holds the entry count at
  // offset 10 and the directory's start at offset 16.
  const std::size_t end = zip.size() - 22;
  if (read32(zip, end) != 0x06054b50 || read16(zip, end + 10) != 1) {
    throw std::runtime_error("not a single-entry archive without a comment");
  }
  const std::size_t dir = read32(zip, end + 16);
  if (read32(zip, dir) != 0x02014b50) throw std::runtime_error("no directory record");
  // 46 fixed bytes, then the name, extra field and comment, whose lengths are stored at 28, 30 and
  // 32. A name of 7 bytes with neither of the others gives 53.
  const std::size_t len =
      46 + read16(zip, dir + 28) + read16(zip, dir + 30) + read16(zip, dir + 32);
  return {dir, len, end};
}

}  // namespace

void makeZerosZip(const std::filesystem::path& path, const std::string& name, std::uint64_t size) {
  const std::filesystem::path zeros = freshDir("zeros") / "zeros.bin";
  writeFile(zeros, "");
  std::filesystem::resize_file(zeros, size);
  int code = 0;
  writer z(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!z) throw std::runtime_error("cannot create " + path.string());
  if (zip_dir_add(z.get(), "top/", ZIP_FL_ENC_UTF_8) < 0) fail("add top/", z.get());
  zip_source_t* src = zip_source_file(z.get(), zeros.c_str(), 0, -1);
  if (!src) fail("source " + name, z.get());
  const zip_int64_t i = zip_file_add(z.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (i < 0) {
    zip_source_free(src);
    fail("add " + name, z.get());
  }
  // The fastest level: the data is all zeros, which any level packs about a thousandfold.
  zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
  if (zip_close(z.get()) < 0) fail("write " + path.string(), z.get());
  z.release();
  // The file has to exist until here, because libzip reads the source during zip_close.
  std::filesystem::remove(zeros);
}

std::string sharedDataZip(const std::string& single, int copies) {
  const layout at = singleEntry(single);
  const std::string record = single.substr(at.dir, at.dirLen);
  const std::size_t nameLen = read16(record, 28);
  // With a shorter name the two digits would overwrite the fixed part of the record.
  if (nameLen < 2) throw std::runtime_error("the entry's name is too short");
  std::string dir;
  for (int n = 0; n < copies; ++n) {
    std::string copy = record;
    // Copy 12 ends in '1' and '2'. The digits start again at 100, so names differ for up to 100
    // copies. The rest of the record, including the offset of the entry's data, stays the same in
    // each copy.
    copy[46 + nameLen - 2] = static_cast<char>('0' + n / 10 % 10);
    copy[46 + nameLen - 1] = static_cast<char>('0' + n % 10);
    dir += copy;
  }
  std::string end = single.substr(at.end, 22);
  // The end record keeps the count twice, at 8 and 10, and the directory's size at 12. Its start
  // offset needs no change, since the bytes before the directory are kept as they are.
  write16(end, 8, static_cast<std::uint16_t>(copies));
  write16(end, 10, static_cast<std::uint16_t>(copies));
  write32(end, 12, static_cast<std::uint32_t>(dir.size()));
  return single.substr(0, at.dir) + dir + end;
}

std::string declaredSizeZip(const std::string& single, std::uint32_t size) {
  const layout at = singleEntry(single);
  std::string out = single;
  // The directory record stores the local header's offset at 42. The uncompressed size lies at 22
  // in the local header and at 24 in the directory record; both are overwritten in place, so no
  // offset moves.
  const std::size_t local = read32(single, at.dir + 42);
  write32(out, local + 22, size);
  write32(out, at.dir + 24, size);
  return out;
}

}  // namespace testing_support
