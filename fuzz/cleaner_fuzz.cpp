// Arbitrary terminal output: the one-pass cleaning equals the four separate passes, the held
// back end stays within its bound, and chunked cleaning neither fails nor floods.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/cleaner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  if (term::Clean(s) != term::detail::cleanByPasses(s)) __builtin_trap();
  std::size_t cut = term::detail::unfinished(s);
  if (cut > s.size() || s.size() - cut > term::detail::maxHeld) __builtin_trap();

  term::Cleaner c;
  std::size_t step = size > 0 ? data[0] % 16 + 1 : 1;
  std::size_t out = 0;
  for (std::size_t at = 0; at < size; at += step) out += c.Clean(s.substr(at, step)).size();
  out += c.Flush().size();
  // At most one margin's width of blanks for every three bytes of input.
  if (out > size * term::detail::maxBlanks / 3 + size) __builtin_trap();
  return 0;
}
