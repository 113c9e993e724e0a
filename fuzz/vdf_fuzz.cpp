// Any bytes as a Steam library list file: paths come out, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& p : trellic::vdfPaths(text)) {
    if (p.empty() || p.size() > size) __builtin_trap();
  }
  return 0;
}
