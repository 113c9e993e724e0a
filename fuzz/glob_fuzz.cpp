// Arbitrary patterns over a small fixed tree: every result is an existing file inside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/manifest.h"
#include "base/paths.h"

namespace {

// The tree lives as long as the run and goes with it.
struct fixedTree {
  std::string root;
  fixedTree() {
    root = (std::filesystem::temp_directory_path() / "glob-fuzz-XXXXXX").string();
    if (!mkdtemp(root.data())) __builtin_trap();
    for (const char* f : {"a/x.txt", "a/Y.TXT", "a/b/c.dat", "Grelt (trellic).sh", "[x]", "é/ü"}) {
      auto p = std::filesystem::path(root) / f;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
  }
  ~fixedTree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

const std::string& tree() {
  static const fixedTree t;
  return t.root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  std::string pattern(reinterpret_cast<const char*>(data), size);
  for (const std::string& p : trellic::glob(tree(), pattern)) {
    if (p.compare(0, tree().size() + 1, tree() + "/") != 0) __builtin_trap();
    if (!trellic::fileExists(p)) __builtin_trap();
  }
  (void)trellic::wildcardMatch(pattern, "Grelt (trellic).sh");
  return 0;
}
