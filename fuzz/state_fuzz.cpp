// Any bytes as a state file: whatever decodes must encode to a file that decodes to the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/app.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  trellic::state st;
  if (!trellic::decodeState(std::string_view(reinterpret_cast<const char*>(data), size), st)) {
    return 0;
  }
  std::string text = trellic::encodeState(st);
  trellic::state back;
  if (!trellic::decodeState(text, back)) __builtin_trap();
  if (trellic::encodeState(back) != text) __builtin_trap();
  return 0;
}
