#pragma once
// Zip archives made on the spot for tests, with Unix modes as an archiver on Linux writes them.
//
//   testing_support::makeZip(path, {
//       zipItem::dir("top/"),
//       zipItem::file("top/run.sh", "#!/bin/sh\n", 0755),
//       zipItem::link("top/current", "run.sh"),
//   });
//
// Names are stored exactly as given, so fixtures may hold names that no well-behaved archiver
// would write ("top/../../evil"). Errors throw, which fails the running test.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct zipItem {
  enum class kind { file, dir, link };
  std::string name;
  std::string data;  // a file's contents, or a link's target
  unsigned mode = 0644;
  kind k = kind::file;
  bool stored = false;  // kept as it is rather than deflated

  static zipItem file(std::string name, std::string data, unsigned mode = 0644) {
    return {std::move(name), std::move(data), mode, kind::file};
  }
  static zipItem storedFile(std::string name, std::string data, unsigned mode = 0644) {
    return {std::move(name), std::move(data), mode, kind::file, true};
  }
  static zipItem dir(std::string name) { return {std::move(name), "", 0755, kind::dir}; }
  static zipItem link(std::string name, std::string target) {
    return {std::move(name), std::move(target), 0777, kind::link};
  }
};

// Writes a new archive at `path` holding `items` in order (deflated unless stored), with the
// archive's `comment` when it is not empty.
void makeZip(const std::filesystem::path& path, const std::vector<zipItem>& items,
             const std::string& comment = "");

// The bytes of such an archive.
std::string zipBytes(const std::vector<zipItem>& items, const std::string& comment = "");

// Writes an archive at `path` with the folder "top/" and one deflated entry `name` holding
// `size` zero bytes, read from a sparse file, so a large entry costs no memory to make.
void makeZerosZip(const std::filesystem::path& path, const std::string& name, std::uint64_t size);

// Hostile forms made from the bytes of an archive that holds a single entry (no folder entry,
// no comment):
//
// The entry listed `copies` times in the directory, every copy pointing at the one stored
// data; the copies are named after the entry with its last two characters replaced by 00, 01,
// and so on ("top/a00" gives "top/a00", "top/a01", ...).
std::string sharedDataZip(const std::string& single, int copies);
// The entry with its uncompressed size declared as `size` in both of its headers.
std::string declaredSizeZip(const std::string& single, std::uint32_t size);

}  // namespace testing_support
