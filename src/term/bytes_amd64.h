#pragma once
// Byte classes over 16 or 32 bytes at once, with the SSE2 instructions that every x86-64
// processor has. Each answer is a bit mask, the first byte lowest (see bytes.h). The AVX2 search
// and the processor check use GCC's and Clang's builtins, so CMake takes this file with those
// compilers only.
#include <emmintrin.h>
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "term/bytes.h"

namespace bytes {

inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline std::uint32_t mask(__m128i flags) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(flags));
}

inline __m128i either(__m128i v, char a, char b) {
  return _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
}

// The 32 bytes at `p` that are `a` or `b`.
inline std::uint32_t eitherOf32(const char* p, char a, char b) {
  return mask(either(load16(p), a, b)) | mask(either(load16(p + 16), a, b)) << 16;
}

// The same for the 32 bytes at `p`, which are also copied to `o`.
inline std::uint32_t copyEitherOf32(const char* p, char* o, char a, char b) {
  const __m128i lo = load16(p);
  const __m128i hi = load16(p + 16);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
  return mask(either(lo, a, b)) | mask(either(hi, a, b)) << 16;
}

// The 16 bytes at `p` outside 0x30 to 0x3F, a control sequence's parameter bytes.
inline std::uint32_t nonParameters16(const char* p) {
  const __m128i high = _mm_and_si128(load16(p), _mm_set1_epi8(static_cast<char>(0xf0)));
  return ~mask(_mm_cmpeq_epi8(high, _mm_set1_epi8(0x30))) & 0xffffu;
}

// The 16 bytes at `p` that are no digit.
inline std::uint32_t nonDigits16(const char* p) {
  const __m128i x = _mm_sub_epi8(load16(p), _mm_set1_epi8('0'));
  return ~mask(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x)) & 0xffffu;
}

// The 16 bytes at `p` that are below 0x20 other than tab and line feed, or DEL: the controls
// that no log and no screen receives.
inline std::uint32_t controls16(const char* p) {
  const __m128i v = load16(p);
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
  const __m128i kept = either(v, '\t', '\n');
  const __m128i del = _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f));
  return mask(_mm_or_si128(_mm_andnot_si128(kept, low), del));
}

// The first such control in [p, e), or e.
inline const char* findControl(const char* p, const char* e) {
  for (; e - p >= 16; p += 16) {
    if (const std::uint32_t m = controls16(p)) return p + std::countr_zero(m);
  }
  while (p < e) {
    const auto b = static_cast<unsigned char>(*p);
    if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7f) return p;
    ++p;
  }
  return e;
}

// The first byte in [p, e) that is `a` or `b`, or e. A long stretch goes 64 bytes a step.
inline const char* findEither(const char* p, const char* e, char a, char b) {
  if (e - p >= 32) {
    if (const std::uint32_t m = eitherOf32(p, a, b)) return p + std::countr_zero(m);
    p += 32;
    for (; e - p >= 64; p += 64) {
      const __m128i m0 = either(load16(p), a, b);
      const __m128i m1 = either(load16(p + 16), a, b);
      const __m128i m2 = either(load16(p + 32), a, b);
      const __m128i m3 = either(load16(p + 48), a, b);
      if (mask(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) continue;
      const std::uint64_t m =
          mask(m0) | mask(m1) << 16 | std::uint64_t{mask(m2)} << 32 | std::uint64_t{mask(m3)} << 48;
      return p + std::countr_zero(m);
    }
    for (; e - p >= 16; p += 16) {
      if (const std::uint32_t m = mask(either(load16(p), a, b))) return p + std::countr_zero(m);
    }
  }
  while (p < e && *p != a && *p != b) ++p;
  return p;
}

// The first byte in [p, e) that is `a` or `b`, or e, for a long stretch: with AVX2 where the
// processor has it.
[[gnu::target("avx2")]] inline const char* findEitherWide(const char* p, const char* e, char a,
                                                          char b) {
  const __m256i va = _mm256_set1_epi8(a);
  const __m256i vb = _mm256_set1_epi8(b);
  for (; e - p >= 64; p += 64) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(x, vb));
    const __m256i my = _mm256_or_si256(_mm256_cmpeq_epi8(y, va), _mm256_cmpeq_epi8(y, vb));
    const __m256i m = _mm256_or_si256(mx, my);
    if (_mm256_testz_si256(m, m)) continue;
    const std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(mx)) |
                               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(my))}
                                   << 32;
    return p + std::countr_zero(bits);
  }
  return findEither(p, e, a, b);
}

inline const char* findEitherFar(const char* p, const char* e, char a, char b) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? findEitherWide(p, e, a, b) : findEither(p, e, a, b);
}

}  // namespace bytes
