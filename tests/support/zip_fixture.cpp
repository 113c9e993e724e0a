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

[[noreturn]] void fail(const std::string& what, zip_t* z) {
  throw std::runtime_error(what + ": " + zip_strerror(z));
}

zip_int64_t addData(zip_t* z, const zipItem& it) {
  // The data is read when the archive is written, while `it` is still alive.
  zip_source_t* src = zip_source_buffer(z, it.data.data(), it.data.size(), 0);
  if (!src) fail("source " + it.name, z);
  zip_int64_t i = zip_file_add(z, it.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (i < 0) {
    zip_source_free(src);
    fail("add " + it.name, z);
  }
  return i;
}

}  // namespace

void makeZip(const std::filesystem::path& path, const std::vector<zipItem>& items) {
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
    }
    auto attr = static_cast<zip_uint32_t>(type | (it.mode & 07777)) << 16;
    auto index = static_cast<zip_uint64_t>(i);
    if (zip_file_set_external_attributes(z.get(), index, 0, ZIP_OPSYS_UNIX, attr) < 0) {
      fail("mode " + it.name, z.get());
    }
  }
  // zip_close frees the handle only when it succeeds.
  if (zip_close(z.get()) < 0) fail("write " + path.string(), z.get());
  z.release();
}

std::string zipBytes(const std::vector<zipItem>& items) {
  std::filesystem::path p = freshDir("zip") / "fixture.zip";
  makeZip(p, items);
  return readFile(p);
}

}  // namespace testing_support
