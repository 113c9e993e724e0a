// Any bytes as a source archive, unpacked into a fresh folder two levels below a folder of the
// target's own: an error or success, never a crash, and nothing ever written beside the
// destination or above it. Unpacking never makes a symbolic link.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fetch/fetch.h"

namespace fs = std::filesystem;

namespace {

struct scratch {
  fs::path top;     // holds only `middle` and the archive
  fs::path middle;  // holds only `dest`, and that only while it unpacks
  fs::path dest;
  fs::path archive;

  scratch() {
    std::string tmpl = (fs::temp_directory_path() / "unzip-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) __builtin_trap();
    top = tmpl;
    middle = top / "middle";
    dest = middle / "dest";
    archive = top / "in.zip";
    fs::create_directory(middle);
  }
  ~scratch() {
    std::error_code ec;
    fs::remove_all(top, ec);
  }
};

scratch& place() {
  static scratch s;
  return s;
}

// The names directly in `dir`.
std::size_t entries(const fs::path& dir) {
  std::size_t n = 0;
  for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

void writeArchive(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
  if (std::fclose(f) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  scratch& s = place();
  writeArchive(s.archive, data, size);
  (void)trellic::unzip(s.archive.string(), s.dest.string());

  if (entries(s.top) != 2) __builtin_trap();  // middle and in.zip
  const std::size_t inMiddle = entries(s.middle);
  if (inMiddle > 1 || (inMiddle == 1 && !fs::is_directory(fs::symlink_status(s.dest)))) {
    __builtin_trap();
  }
  if (inMiddle == 1) {
    for (const auto& e : fs::recursive_directory_iterator(s.dest)) {
      if (e.is_symlink()) __builtin_trap();
    }
  }
  // Folders without write or search permission would stop the clean-up; unzip makes none.
  std::error_code ec;
  fs::remove_all(s.dest, ec);
  if (ec || fs::exists(fs::symlink_status(s.dest))) __builtin_trap();
  return 0;
}
