#pragma once
// The Cleaner's byte classes: answers about 16, 32 or 64 bytes at once as bit masks, the first
// byte lowest, so that its quick loop steps over plain text and reads a control sequence's
// parameters without a branch per byte; the output's lines and the build log use them too.
// Each processor family has a file of its own that CMake chooses and names to the library as
// TRELLIC_BYTE_CLASSES, all with the same functions:
//   eitherOf32, copyEitherOf32   the 32 bytes that are one of two values (and a copy of them)
//   nonParameters16, nonDigits16 the 16 bytes outside 0x30 to 0x3F, and those that are no digit
//   findEither, findEitherFar    the first byte that is one of two values, in a short or long run
//   findControl                  the first control below 0x20 other than tab and line feed, or DEL
// bytes_amd64.h uses SSE2, AVX2 where the processor has it, and GCC's and Clang's builtins;
// bytes_portable.h is standard C++ and serves every other processor and compiler.
//
// Words are read from memory here, in little-endian order on every processor, so that the byte
// at the lowest address is the word's lowest byte and bit masks, digits and two-byte patterns
// mean the same everywhere.
#include <bit>
#include <cstdint>
#include <cstring>

namespace bytes {

constexpr std::uint64_t swapped(std::uint64_t w) {
  w = (w & 0x00ff00ff00ff00ffu) << 8 | ((w >> 8) & 0x00ff00ff00ff00ffu);
  w = (w & 0x0000ffff0000ffffu) << 16 | ((w >> 16) & 0x0000ffff0000ffffu);
  return w << 32 | w >> 32;
}

// The eight bytes at `p` as a little-endian word.
inline std::uint64_t loadLittle64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = swapped(w);
  return w;
}

// The two bytes at `p` as a little-endian number.
inline std::uint16_t loadLittle16(const char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  if constexpr (std::endian::native == std::endian::big)
    v = static_cast<std::uint16_t>(v << 8 | v >> 8);
  return v;
}

}  // namespace bytes
