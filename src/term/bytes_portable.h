#pragma once
// Byte classes over 16 or 32 bytes at once, eight bytes to a machine word, for processors
// without a vector unit of their own here. Each answer is a bit mask, the first byte lowest.
#include <bit>
#include <cstdint>
#include <cstring>

#include "term/bytes.h"

namespace bytes {

inline constexpr std::uint64_t ones = 0x0101010101010101u;
inline constexpr std::uint64_t highs = 0x8080808080808080u;

inline std::uint64_t load8(const char* p) {
  return loadLittle64(p);
}

// The high bits of the eight bytes of `flags` gathered into one byte.
inline std::uint32_t gather(std::uint64_t flags) {
  return static_cast<std::uint32_t>((((flags & highs) >> 7) * 0x0102040810204080u) >> 56);
}

// A high bit in every byte of `w` that is zero; exact, as no byte borrows from another.
inline std::uint64_t zeros(std::uint64_t w) {
  constexpr std::uint64_t lows = ~highs;
  return ~(((w & lows) + lows) | w) & highs;
}

inline std::uint32_t either8(const char* p, char a, char b) {
  const std::uint64_t w = load8(p);
  return gather(zeros(w ^ (ones * static_cast<unsigned char>(a))) |
                zeros(w ^ (ones * static_cast<unsigned char>(b))));
}

// The 32 bytes at `p` that are `a` or `b`.
inline std::uint32_t eitherOf32(const char* p, char a, char b) {
  return either8(p, a, b) | either8(p + 8, a, b) << 8 | either8(p + 16, a, b) << 16 |
         either8(p + 24, a, b) << 24;
}

// The same for the 32 bytes at `p`, which are also copied to `o`.
inline std::uint32_t copyEitherOf32(const char* p, char* o, char a, char b) {
  std::memcpy(o, p, 32);
  return eitherOf32(p, a, b);
}

inline std::uint32_t nonParameters8(const char* p) {
  return gather(~zeros((load8(p) & (ones * 0xf0)) ^ (ones * 0x30)));
}

// The 16 bytes at `p` outside 0x30 to 0x3F, a control sequence's parameter bytes.
inline std::uint32_t nonParameters16(const char* p) {
  return nonParameters8(p) | nonParameters8(p + 8) << 8;
}

inline std::uint32_t nonDigits8(const char* p) {
  const std::uint64_t w = load8(p);
  // Above nine: the low half plus six carries into 0x10.
  const std::uint64_t aboveNine = ((w & (ones * 0x0f)) + ones * 0x06) & (ones * 0x10);
  return nonParameters8(p) | gather(aboveNine << 3);
}

// The 16 bytes at `p` that are no digit.
inline std::uint32_t nonDigits16(const char* p) {
  return nonDigits8(p) | nonDigits8(p + 8) << 8;
}

// The eight bytes at `p` that are below 0x20 other than tab and line feed, or DEL: the
// controls that no log and no screen receives.
inline std::uint32_t controls8(const char* p) {
  const std::uint64_t w = load8(p);
  const std::uint64_t low = zeros(w & (ones * 0xe0));
  const std::uint64_t kept = zeros(w ^ (ones * '\t')) | zeros(w ^ (ones * '\n'));
  return gather((low & ~kept) | zeros(w ^ (ones * 0x7f)));
}

// The first such control in [p, e), or e.
inline const char* findControl(const char* p, const char* e) {
  for (; e - p >= 8; p += 8) {
    if (const std::uint32_t m = controls8(p)) return p + std::countr_zero(m);
  }
  while (p < e) {
    const auto b = static_cast<unsigned char>(*p);
    if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7f) return p;
    ++p;
  }
  return e;
}

// The first byte in [p, e) that is `a` or `b`, or e.
inline const char* findEither(const char* p, const char* e, char a, char b) {
  for (; e - p >= 8; p += 8) {
    if (const std::uint32_t m = either8(p, a, b)) return p + std::countr_zero(m);
  }
  while (p < e && *p != a && *p != b) ++p;
  return p;
}

// The same for a long stretch.
inline const char* findEitherFar(const char* p, const char* e, char a, char b) {
  return findEither(p, e, a, b);
}

}  // namespace bytes
