// Any bytes as a release list: an answer or none, never a crash. The first published release
// decides alone, so asking again as that release's own version announces nothing, and asking
// as any other version announces the same release.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fetch/fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view list(reinterpret_cast<const char*>(data), size);
  const trellic::releaseLink first = trellic::newer(list, "");
  const trellic::releaseLink running = trellic::newer(list, "v0.1.0");
  if (first.tag.empty()) {
    // No release, or the first published one has no tag: the same answer for every version.
    if (!running.tag.empty()) __builtin_trap();
    return 0;
  }
  if (running != first && !(first.tag == "v0.1.0" && running == trellic::releaseLink{})) {
    __builtin_trap();
  }
  if (trellic::newer(list, first.tag) != trellic::releaseLink{}) __builtin_trap();
  if (trellic::newer(list, first.tag + "-other") != first) __builtin_trap();
  return 0;
}
