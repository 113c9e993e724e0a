// Arbitrary terminal output: the cleaning equals the four passes run by a regular-expression
// engine; fed to a Cleaner in chunks of varying sizes it gives the same text as fed whole (within
// the hold-back limit), never holds more than 255 bytes back, and neither fails nor floods.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "term/cleaner.h"
#include "term/passes_re2.h"

namespace {

// Chunk sizes in a sequence fixed by the input's first byte: mostly 1 to 8 bytes, so that splits
// fall inside short sequences, and now and then up to 300, past the hold-back limit.
struct chunkSizes {
  std::uint32_t state;
  std::size_t next() {
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = state >> 16;
    return (r & 3) == 0 ? (r >> 2) % 300 + 1 : (r >> 2) % 8 + 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  if (term::Clean(s) != term_test::byRegularExpressions(std::string(s))) __builtin_trap();

  term::Cleaner one;
  std::string whole(one.Clean(s));
  if (one.Held() > term::detail::maxHeld) __builtin_trap();
  whole += one.Flush();
  if (one.Held() != 0) __builtin_trap();

  term::Cleaner c;
  chunkSizes sizes{size > 0 ? data[0] : 0u};
  std::string split;
  for (std::size_t at = 0; at < size;) {
    std::size_t step = sizes.next();
    split += c.Clean(s.substr(at, step));
    if (c.Held() > term::detail::maxHeld) __builtin_trap();
    at += step;
  }
  split += c.Flush();
  // Past the hold-back limit a sequence passes through as text, so there the chunks decide
  // what is a sequence; within it, and in text without any sequence, they never do.
  const bool withinLimit = size <= term::detail::maxHeld || s.find('\x1b') == s.npos;
  if (withinLimit && split != whole) __builtin_trap();
  // At most one margin's width of blanks for every three bytes of input.
  if (split.size() > size * term::detail::maxBlanks / 3 + size) __builtin_trap();
  return 0;
}
