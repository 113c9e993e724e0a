#include "term/cleaner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "term/bytes.h"
// The byte classes of this processor family: bytes_amd64.h or bytes_portable.h, which CMake
// chooses.
#include TRELLIC_BYTE_CLASSES

namespace term {
namespace {

using detail::CleanerState;
using detail::OpenSequence;
using detail::Reading;
using Kind = Reading::Kind;

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';
constexpr char CR = '\r';
constexpr char LF = '\n';

constexpr bool inRange(unsigned char c, unsigned lo, unsigned hi) {
  return c >= lo && c <= hi;
}
bool isDigit(unsigned char c) {
  return inRange(c, '0', '9');
}
bool isParameter(unsigned char c) {
  return inRange(c, 0x30, 0x3f);
}
bool isIntermediate(unsigned char c) {
  return inRange(c, 0x20, 0x2f);
}
constexpr bool isFinal(unsigned char c) {
  return inRange(c, 0x40, 0x7e);
}
bool isDesignator(unsigned char c) {
  return c == '(' || c == ')' || c == '*' || c == '+';
}

// The bytes that end a two-byte sequence right after ESC.
inline bool endsTwoByte(unsigned char c) {
  return inRange(c, 0x30, 0x39) || inRange(c, 0x3c, 0x3e) || inRange(c, 0x40, 0x5a) || c == '\\' ||
         c == '^' || c == '_' || inRange(c, 0x61, 0x7e);
}

constexpr std::uint64_t ones = 0x0101010101010101u;

// The 64 bytes at `p` that are ESC or CR.
std::uint64_t stopsOf64(const char* p) {
  return bytes::eitherOf32(p, ESC, CR) | std::uint64_t{bytes::eitherOf32(p + 32, ESC, CR)} << 32;
}

// The 64 bytes at `p` outside 0x30 to 0x3F, a control sequence's parameter bytes.
std::uint64_t nonParametersOf64(const char* p) {
  return bytes::nonParameters16(p) | bytes::nonParameters16(p + 16) << 16 |
         std::uint64_t{bytes::nonParameters16(p + 32)} << 32 |
         std::uint64_t{bytes::nonParameters16(p + 48)} << 48;
}

// How near the chunk's end the quick reading of text and whole sequences stops: it reads
// 64 bytes at a time, and a control sequence's 17 bytes after ESC "[" from any of them.
constexpr std::ptrdiff_t quickMargin = 128;
// The room it keeps for 64 bytes of text or for what one sequence becomes.
constexpr std::size_t quickRoom = detail::maxBlanks + 72;

// For each byte, the most parameter bytes that a control sequence ending in it may have for
// control() to read it: none for a byte that ends no sequence, three for a cursor-forward,
// seven for a move, fifteen for any other. One table look-up instead of tests whose outcome
// follows no pattern.
constexpr std::array<std::int8_t, 256> mostParameters = [] {
  std::array<std::int8_t, 256> most{};
  for (unsigned c = 0; c < 256; ++c) most[c] = isFinal(static_cast<unsigned char>(c)) ? 15 : -1;
  most['C'] = 3;
  most['H'] = 7;
  return most;
}();

std::string_view blanks(std::size_t n) {
  static const std::string all(detail::maxBlanks, ' ');
  return std::string_view(all).substr(0, std::min(n, detail::maxBlanks));
}

// What reading decided about a sequence.
enum class Step : std::uint8_t {
  open,       // nothing yet: the input ended or an ESC comes next
  blanks,     // the cursor-forward pass replaces it by blanks
  lineFeed,   // the line-start pass replaces it by a line feed
  removed,    // the escape pass removes it
  unmatched,  // no pass matches it: its bytes stay as text, and the byte that showed it is read
              // afresh
};

// The digits in [d, r) added to the cursor-forward count, which saturates just above what it
// may give.
void addDigits(Reading& q, const char* d, const char* r) {
  unsigned count = q.count;
  for (; d < r; ++d) {
    count = std::min<unsigned>(count * 10 + static_cast<unsigned>(*d - '0'), detail::maxBlanks + 1);
  }
  q.count = static_cast<std::uint16_t>(count);
}

// Past the digits at `r`. Their value matters only to a cursor-forward sequence, so it is added
// up only where one may end: at a "C", or where the input runs out.
[[gnu::always_inline]] inline void takeDigits(Reading& q, const char*& r, const char* e) {
  const char* d = r;
  while (r < e && isDigit(static_cast<unsigned char>(*r))) ++r;
  q.digits = q.digits || r > d;
  if (r == e || *r == 'C') addDigits(q, d, r);
}

Step finalByte(const char*& r) {
  if (!isFinal(static_cast<unsigned char>(*r))) return Step::unmatched;
  ++r;
  return Step::removed;
}

// Reads the bytes from `r` on into `q` until one of them decides the sequence, the input ends or
// an ESC comes; `r` moves past the bytes taken. Afterwards `q.pass` is the earliest pass still
// reading the sequence, or the one that decided. Each state is a label: a byte either keeps the
// state, moves to another one, or decides.
[[gnu::always_inline]] inline Step read(Reading& q, const char*& r, const char* e) {
  const auto ends = [&r, e] { return r == e || *r == ESC; };
  const auto at = [&r] { return static_cast<unsigned char>(*r); };
  switch (q.kind) {
    case Kind::esc:
      goto esc;
    case Kind::digits:
      goto digits;
    case Kind::semi:
      goto semi;
    case Kind::semiOne:
      goto semiOne;
    case Kind::params:
      goto params;
    case Kind::inters:
      goto inters;
    case Kind::broken:
      goto broken;
    case Kind::title:
      goto title;
    case Kind::charset:
      goto charset;
  }
esc:
  if (ends()) return Step::open;
  if (at() == '[') {
    ++r;
    if (q.pass == 3) goto control;
    q.kind = Kind::digits;
    goto digits;
  }
  q.pass = 3;
  if (at() == ']') {
    ++r;
    q.kind = Kind::title;
    goto title;
  }
  if (isDesignator(at())) {
    ++r;
    q.kind = Kind::charset;
    goto charset;
  }
  if (!endsTwoByte(at())) return Step::unmatched;
  ++r;
  return Step::removed;
digits:
  takeDigits(q, r, e);
  if (ends()) return Step::open;
  if (at() == 'C' && q.pass == 1) {
    ++r;
    return Step::blanks;
  }
  if (at() != ';' || !q.digits) goto control;
  ++r;
  q.kind = Kind::semi;
  q.pass = 2;
semi:
  if (ends()) return Step::open;
  if (at() != '1') goto control;
  ++r;
  q.kind = Kind::semiOne;
semiOne:
  if (ends()) return Step::open;
  if (at() == 'H') {
    ++r;
    return Step::lineFeed;
  }
control:
  // From here on only the escape pass reads the control sequence.
  q.pass = 3;
  q.kind = Kind::params;
params:
  while (r < e && isParameter(at())) ++r;
  if (ends()) return Step::open;
  if (!isIntermediate(at())) return finalByte(r);
  ++r;
  q.kind = Kind::inters;
inters:
  while (r < e && isIntermediate(at())) ++r;
  if (ends()) return Step::open;
  if (!isParameter(at()) || q.nested) return finalByte(r);
  ++r;
  q.kind = Kind::broken;
broken:
  while (r < e && inRange(at(), 0x20, 0x3f)) ++r;
  if (ends()) return Step::open;
  return Step::unmatched;
title:
  r = bytes::findEither(r, e, BEL, ESC);
  if (ends()) return Step::open;
  ++r;
  return Step::removed;
charset:
  if (ends()) return Step::open;
  if (!inRange(at(), 0x20, 0x7e)) return Step::unmatched;
  ++r;
  return Step::removed;
}

std::string_view replacement(Step step, const Reading& q) {
  if (step == Step::blanks) return blanks(q.digits ? q.count : 1);
  if (step == Step::lineFeed) return "\n";
  return {};
}

// The line-start pass gave up on `q` because an ESC reached it: the escape pass reads it now.
void toEscapePass(Reading& q) {
  q.pass = 3;
  if (q.kind != Kind::esc) q.kind = Kind::params;
}

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// How many bytes at the end of `w` (at most four) begin a UTF-8 character that is not complete
// yet, by the well-formed byte sequences of the Unicode standard; an invalid beginning counts
// as complete.
std::size_t splitCharacter(std::string_view w) {
  const std::size_t n = w.size();
  for (std::size_t back = 1; back <= n; ++back) {
    const unsigned char lead = static_cast<unsigned char>(w[n - back]);
    if (isContinuation(static_cast<char>(lead))) continue;
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    if (lead >= 0xe0 && lead <= 0xef) length = 3;
    if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    const unsigned lo = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned hi = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (length <= back) return 0;
    if (back >= 2 && !inRange(static_cast<unsigned char>(w[n - back + 1]), lo, hi)) return 0;
    return back;
  }
  return 0;
}

// One call's work on a Cleaner's state: the chunk in, the cleaned text out.
class Machine {
 public:
  Machine(CleanerState& state, std::string& cleaned, std::string_view chunk)
      : s(state),
        out(cleaned),
        base(chunk.data()),
        end(chunk.data() + chunk.size()),
        at0(state.offset),
        prev(state.partial),
        prevLen(state.partialLen) {
    s.partialLen = 0;
  }

  // A chunk without ESC or CR while nothing is open goes out as it came, but for a character
  // cut off at its end: one scan and one copy. Returns false for any other chunk.
  bool passThrough() {
    if (s.depth > 0 || s.cr || bytes::findEitherFar(base, end, ESC, CR) != end) return false;
    out.reserve(prevLen + static_cast<std::size_t>(end - base));
    out.append(prev.data(), prevLen).append(base, end);
    out.resize(out.size() - holdSplitCharacter(out.data() + out.size()));
    s.offset = offsetOf(end);
    return true;
  }

  // Reads the whole chunk.
  void run() {
    out.resize(static_cast<std::size_t>(end - base) * 9 / 8 + 64);
    w = out.data();
    cap = w + out.size();
    put(prev.data(), prevLen);
    const char* p = base;
    while (p < end) {
      if (s.depth == 0) {
        if (!s.cr) p = quick(p);
        if (p == end) break;
        // Text always ends at an ESC or at the end of the chunk.
        if (*p != ESC) p = plain(p);
        if (p < end) p = sequence(p);
      } else if (*p == ESC) {
        nest(p++);
      } else {
        p = advance(p);
      }
    }
  }

  // The end of a chunk: hold back at most maxHeld bytes, and a UTF-8 character cut off at the end.
  void settle() {
    const std::uint64_t n = offsetOf(end);
    for (;;) {
      if (s.cr && n - s.crAt > detail::maxHeld) {
        s.cr = false;
        put(CR);
      } else if (s.depth > 0 && n - s.open[0].start > detail::maxHeld) {
        giveUpOutermost();
      } else {
        break;
      }
    }
    if (s.depth == 0 && !s.cr) w -= holdSplitCharacter(w);
    if (s.depth > 0) copy(top(), end);
    s.offset = n;
    out.resize(static_cast<std::size_t>(w - out.data()));
  }

  // The end of the text: what is open stays as it was written.
  void finish() {
    while (s.depth > 0) giveUpOutermost();
    if (s.cr) put(CR);
    s.cr = false;
    s.offset = offsetOf(end);
    out.resize(static_cast<std::size_t>(w - out.data()));
  }

 private:
  CleanerState& s;
  std::string& out;
  const char* base;
  const char* end;
  std::uint64_t at0;
  std::array<char, 3> prev;  // the start of a character held back at the end of the last chunk
  std::size_t prevLen;
  char* w = nullptr;    // where the next cleaned byte goes
  char* cap = nullptr;  // the end of `out`'s room
  std::uint64_t offsetOf(const char* p) const { return at0 + static_cast<std::uint64_t>(p - base); }
  const char* at(std::uint64_t offset) const { return base + (offset - at0); }
  OpenSequence& top() { return s.open[s.depth - 1]; }
  // The open sequence `k` places below the innermost one.
  OpenSequence& below(int k) { return s.open[s.depth - 1 - k]; }

  // --- Writing the cleaned text. ---

  [[gnu::always_inline]] void room(std::size_t n) {
    if (static_cast<std::size_t>(cap - w) < n) grow(n);
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(w - out.data());
    out.resize(std::max(out.size() * 2, used + n + 64));
    w = out.data() + used;
    cap = out.data() + out.size();
  }
  void put(char c) {
    room(1);
    *w++ = c;
  }
  void put(const char* b, std::size_t n) {
    room(n);
    std::memcpy(w, b, n);
    w += n;
  }
  void put(std::string_view t) { put(t.data(), t.size()); }
  void putBlanks(std::size_t n) {
    room(n + 8);
    if (n <= 8) {
      std::memcpy(w, "        ", 8);  // a fixed size is quicker, and the room is there
    } else {
      std::memset(w, ' ', n);
    }
    w += n;
  }

  // A CR that waited goes out as it is, since what follows is no LF.
  void releaseCr() {
    if (!s.cr) return;
    s.cr = false;
    put(CR);
  }

  // --- Sequences opened and closed. ---

  void push(const Reading& q, const char* esc) {
    OpenSequence& o = s.open[s.depth++];
    o.r = q;
    o.start = offsetOf(esc);
    o.copied = false;
    o.text.clear();
  }

  void pop() { --s.depth; }

  void dropOutermost() {
    std::rotate(s.open.begin(), s.open.begin() + 1, s.open.begin() + s.depth);
    --s.depth;
  }

  // Keeps the bytes of `q` up to `upTo` in its own text, before the chunk goes away.
  void copy(OpenSequence& q, const char* upTo) {
    if (q.copied) return;
    q.text.assign(at(q.start), upTo);
    q.copied = true;
  }

  // The bytes that `q` has taken, up to `upTo` while they still lie in the chunk.
  std::string_view bytesOf(const OpenSequence& q, const char* upTo) const {
    if (q.copied) return q.text;
    return std::string_view(at(q.start), static_cast<std::size_t>(upTo - at(q.start)));
  }

  // --- Nothing open: plain text and the sequences in it. ---

  // Plain text from `p` up to the next ESC, which is returned (or end). CR LF becomes LF; a CR
  // right before an ESC waits, as the sequence may clean to nothing and an LF follow.
  [[gnu::always_inline]] const char* plain(const char* p) {
    if (s.cr) {
      if (*p == ESC) return p;
      s.cr = false;
      if (*p == LF) {
        put(LF);
        ++p;
      } else {
        put(CR);
      }
    }
    const char* const e = end;
    room(static_cast<std::size_t>(e - p) + 32);
    // Bytes written through `o` may alias any member, so the loop keeps its pointers local.
    char* o = w;
    for (;;) {
      if (e - p >= 32) {
        // Most stretches of text between two sequences are short: 32 bytes are copied and
        // those before the first ESC or CR kept.
        const std::uint32_t hits = bytes::copyEitherOf32(p, o, ESC, CR);
        const int n = hits ? std::countr_zero(hits) : 32;
        p += n;
        o += n;
        if (!hits) {
          const char* stop = bytes::findEither(p, e, ESC, CR);
          std::memcpy(o, p, static_cast<std::size_t>(stop - p));
          o += stop - p;
          p = stop;
        } else if (*p == ESC) {
          break;
        } else {
          goto carriageReturn;  // the stop is known: no need to look at it again
        }
      }
      while (p < e && *p != ESC && *p != CR) *o++ = *p++;
      if (p == e || *p == ESC) break;
    carriageReturn:
      if (p + 1 < e && p[1] == LF) {
        *o++ = LF;
        p += 2;
      } else if (p + 1 < e && p[1] != ESC) {
        *o++ = CR;
        ++p;
      } else {
        s.cr = true;
        s.crAt = offsetOf(p);
        ++p;
        break;
      }
    }
    w = o;
    return p;
  }

  // Text and the sequences that lie whole in the chunk, while nothing is open and no CR
  // waits: most of what a terminal sends, read here without the general reader's steps.
  // Returns where that reader takes over: near the chunk's end, or at a sequence or a CR that
  // needs it.
  const char* quick(const char* p) {
    const char* const e = end - quickMargin;
    char* o = w;
    char* full = cap - quickRoom;
    // Bytes written through `o` may alias any member, so the loop keeps its pointers local.
    while (p < e) {
      if (o > full) {
        w = o;
        grow(quickRoom);
        o = w;
        full = cap - quickRoom;
      }
      // The next 64 bytes are classified at once: where the text ends, and where a control
      // sequence there ends, follow from the same loads.
      const std::uint64_t stops = stopsOf64(p);
      const std::uint64_t nonParameters = nonParametersOf64(p);
      std::memcpy(o, p, 64);
      if (!stops) {
        p += 64;
        o += 64;
        continue;
      }
      const int n = std::countr_zero(stops);
      p += n;
      o += n;
      if (*p == ESC) {
        const char* r = nullptr;
        if (p[1] == '[') {
          const int k = n + 2;
          const int last = k < 64 ? k + std::countr_zero(nonParameters >> k) : 64;
          r = last < 64 ? control(p, last - k, o) : control(p, o);
        } else if (p[1] == ']') {
          r = title(p);
        }
        if (!r) break;
        p = r;
      } else if (p[1] != ESC) {
        // CR LF becomes LF; a CR before other text stays.
        const bool lf = p[1] == LF;
        *o++ = lf ? LF : CR;
        p += 1 + static_cast<int>(lf);
      } else {
        break;  // a CR before a sequence waits: the general reader takes it
      }
    }
    w = o;
    return p;
  }

  // The sequence at `esc`, read where it lies in the chunk; returns where reading goes on. One
  // that the chunk ends inside, or that an ESC interrupts, stays open.
  [[gnu::always_inline]] const char* sequence(const char* esc) {
    if (end - esc >= 19 && esc[1] == '[' && !s.cr) {
      room(detail::maxBlanks + 8);
      char* o = w;
      const char* const r = control(esc, o);
      w = o;
      if (r) return r;
    }
    if (end - esc >= 2 && esc[1] == ']') {
      if (const char* const r = title(esc)) return r;
    }
    Reading q;
    const char* r = esc + 1;
    const Step step = read(q, r, end);
    if (step == Step::removed) return r;
    if (step == Step::blanks) {
      if (const std::size_t n = replacement(step, q).size(); n > 0) {
        releaseCr();
        putBlanks(n);
      }
    } else if (step == Step::lineFeed) {
      s.cr = false;
      put(LF);
    } else if (step == Step::unmatched) {
      releaseCr();
      put(esc, static_cast<std::size_t>(r - esc));
    } else {
      push(q, esc);
    }
    return r;
  }

  // A window title after ESC "]" at `esc` that a BEL ends within the chunk: where reading goes
  // on, or nullptr.
  const char* title(const char* esc) const {
    const char* const bel = bytes::findEither(esc + 2, end, BEL, ESC);
    return bel < end && *bel == BEL ? bel + 1 : nullptr;
  }

  // A control sequence after ESC "[" at `esc` whose 17 bytes after the "[" lie in the chunk:
  // what read() decides, without a branch for every byte. What it becomes is written at `o`,
  // which has room for maxBlanks + 8 bytes. Returns where reading goes on, or nullptr for one
  // that read() has to take: one that an ESC or the 16 bytes cut off, one with intermediate
  // bytes or no final byte, a cursor-forward with more than three parameter bytes, a move with
  // more than seven.
  [[gnu::always_inline]] static const char* control(const char* esc, char*& o) {
    return control(esc, std::countr_zero(bytes::nonParameters16(esc + 2) | 0x10000u), o);
  }
  // The same for one with `n` parameter bytes; one with more than fifteen is left to read().
  [[gnu::always_inline]] static const char* control(const char* esc, int n, char*& o) {
    const char* const params = esc + 2;
    const unsigned char f = static_cast<unsigned char>(params[n]);
    if (n > mostParameters[f]) return nullptr;
    const Made made = madeBy(params, n, f);
    std::memcpy(o, &made.fill, 8);
    if (made.size > 8) std::memset(o, ' ', made.size);
    o += made.size;
    return params + n + 1;
  }

  // What a complete control sequence with the `n` parameter bytes at `params` and the final
  // byte `f` becomes: `size` bytes of `fill`, blanks for a cursor-forward, a line feed for a
  // move to a line start, nothing for any other. A cursor-forward has at most three parameter
  // bytes here, a move at most seven.
  struct Made {
    std::uint64_t fill;
    std::size_t size;
  };
  [[gnu::always_inline]] static Made madeBy(const char* params, int n, unsigned char f) {
    // Without a branch on the kind, which follows no pattern in a screen being redrawn.
    const std::uint32_t notDigits = bytes::nonDigits16(params);
    const bool forward = (f == 'C') & ((notDigits & ((1u << n) - 1)) == 0);
    // ";1" after at least one digit.
    const int m = n >= 3 ? n - 2 : 0;
    const std::uint16_t two = bytes::loadLittle16(params + m);
    const bool lineStart =
        (f == 'H') & (n >= 3) & (two == 0x313b) & ((notDigits & ((1u << m) - 1)) == 0);
    // No digits at all give one blank.
    const std::size_t blanks =
        std::min(threeDigits(params, n), detail::maxBlanks) | static_cast<std::size_t>(n == 0);
    const std::uint64_t pick = std::uint64_t{0} - forward;
    return {(ones * ' ' & pick) | (ones * static_cast<unsigned char>(LF) & ~pick),
            (blanks & pick) | (static_cast<std::size_t>(lineStart) & ~pick)};
  }

  // The value of the `n` digits (0 to 3; more give a value nobody uses) at `params`, lined up
  // as three with leading zeros.
  [[gnu::always_inline]] static std::size_t threeDigits(const char* params, int n) {
    const int shift = 8 * (3 - std::min(n, 3));
    const std::uint64_t d = (bytes::loadLittle64(params) - ones * '0') << shift;
    return static_cast<std::size_t>((d & 0xff) * 100 + ((d >> 8) & 0xff) * 10 + ((d >> 16) & 0xff));
  }

  // --- Sequences inside sequences, and sequences across chunks. ---

  // The last pass on text that the escape pass hands on: CR LF becomes LF. `endOffset` is
  // where the text's last byte came from.
  void text(std::string_view t, std::uint64_t endOffset) {
    if (t.empty()) return;
    std::size_t i = 0;
    if (s.cr) {
      s.cr = false;
      if (t[0] == LF) {
        put(LF);
        i = 1;
      } else {
        put(CR);
      }
    }
    for (;;) {
      const std::size_t c = t.find(CR, i);
      if (c == std::string_view::npos) {
        put(t.substr(i));
        return;
      }
      put(t.substr(i, c - i));
      if (c + 1 == t.size()) {
        s.cr = true;
        s.crAt = endOffset - 1;
        return;
      }
      put(t[c + 1] == LF ? LF : CR);
      i = c + (t[c + 1] == LF ? 2 : 1);
    }
  }

  // An ESC inside the innermost open sequence: the cursor-forward pass gives that one up (its
  // bytes go on to the line-start pass) and starts a new one.
  void nest(const char* esc) {
    if (top().r.kind == Kind::broken) {
      text(bytesOf(top(), esc), offsetOf(esc));
      pop();
      push(Reading(), esc);
      return;
    }
    OpenSequence& q = top();
    copy(q, esc);
    if (q.r.pass == 1) {
      q.r.pass = 2;
      reached(0, 1, 2, Kind::digits, 0);
    }
    push(Reading(), esc);
  }

  // The bytes of the sequence `k` below the innermost one now reach the passes after `from` up
  // to `to`; an outer sequence that one of them is reading takes its ESC there. `kindBefore` and
  // `c` tell whether the byte after that ESC is known: a window title ends on ESC backslash.
  // Returns true when the outer sequence took both bytes as its end.
  bool reached(int k, int from, int to, Kind kindBefore, unsigned char c) {
    for (int pass = from + 1; pass <= to; ++pass) {
      if (k + 1 >= s.depth) return false;
      OpenSequence& outer = below(k + 1);
      if (outer.r.pass != pass) continue;
      if (pass == 2) {
        // The line-start pass never takes an ESC inside a sequence: it hands the outer one on.
        toEscapePass(outer.r);
        reached(k + 1, 2, 3, Kind::digits, 0);
      } else if (outer.r.kind == Kind::title && kindBefore == Kind::esc && c == '\\') {
        s.depth = 0;  // the title's end: the outer sequence was the outermost, this the innermost
        return true;
      } else {
        // The escape pass gives the outer sequence up; it is the outermost, as no later pass is.
        text(bytesOf(outer, nullptr), below(k).start);
        dropOutermost();
      }
    }
    // What the line-start pass hands on next is a line feed or an ESC, which end every sequence
    // but a window title: an outer one that the escape pass reads is given up at once.
    if (to == 2 && k + 1 < s.depth) {
      OpenSequence& outer = below(k + 1);
      if (outer.r.pass == 3 && outer.r.kind != Kind::title) {
        text(bytesOf(outer, nullptr), below(k).start);
        dropOutermost();
      }
    }
    return false;
  }

  // Bytes that a pass made (blanks, a line feed) go on to the open sequence beneath.
  void deliver(std::string_view made, std::uint64_t endOffset) {
    while (!made.empty()) {
      if (s.depth == 0) {
        text(made, endOffset);
        return;
      }
      OpenSequence& q = top();
      const Kind kindBefore = q.r.kind;
      const int before = q.r.pass;
      const char* r = made.data();
      const Step step = read(q.r, r, made.data() + made.size());
      const std::string_view taken = made.substr(0, static_cast<std::size_t>(r - made.data()));
      if (step == Step::open || step == Step::unmatched) q.text.append(taken);
      const int after = q.r.pass;
      if (after > before)
        reached(0, before, after, kindBefore, static_cast<unsigned char>(made[0]));
      made.remove_prefix(taken.size());
      if (step == Step::open) continue;
      if (step == Step::unmatched) {
        text(top().text, endOffset);
        pop();
        text(made, endOffset);
        return;
      }
      const std::string_view inner = replacement(step, top().r);
      pop();
      if (s.depth > 0) top().r.nested = true;
      deliver(inner, endOffset);
    }
  }

  // Raw bytes from `p` for the innermost open sequence; returns where reading goes on.
  const char* advance(const char* p) {
    OpenSequence& q = top();
    const Kind kindBefore = q.r.kind;
    const int before = q.r.pass;
    const char* r = p;
    const Step step = read(q.r, r, end);
    if (q.copied && (step == Step::open || step == Step::unmatched)) q.text.append(p, r);
    const int after = q.r.pass;
    if (after > before && reached(0, before, after, kindBefore, static_cast<unsigned char>(*p)))
      return r;
    switch (step) {
      case Step::open:
        return r;
      case Step::unmatched:
        // Only the escape pass was left, so this is the outermost sequence: its bytes are text,
        // and the byte is read again as plain text.
        text(bytesOf(top(), r), offsetOf(r));
        pop();
        return r;
      default: {
        const std::string_view made = replacement(step, top().r);
        pop();
        if (s.depth > 0) top().r.nested = true;
        deliver(made, offsetOf(r));
        return r;
      }
    }
  }

  // The outermost open sequence has not ended in time: its ESC stays as text, and so does the rest
  // of what it took, while the sequences inside it go on.
  void giveUpOutermost() {
    const OpenSequence& q = s.open[0];
    const char* upTo = s.depth > 1 ? at(s.open[1].start) : end;
    const std::uint64_t endOffset = s.depth > 1 ? s.open[1].start : offsetOf(end);
    text(bytesOf(q, q.copied ? nullptr : upTo), endOffset);
    dropOutermost();
  }

  // --- A character cut off at the end of a chunk. ---

  // Holds back the first bytes of a UTF-8 character that the chunk ends inside, and returns how
  // many. They are the last bytes written, before `written`, as nothing is open and no CR waits.
  std::size_t holdSplitCharacter(const char* written) {
    char window[4];
    std::size_t n = 0;
    const std::size_t fromChunk = std::min<std::size_t>(4, static_cast<std::size_t>(end - base));
    const std::size_t fromPrev = std::min(prevLen, 4 - fromChunk);
    for (std::size_t i = prevLen - fromPrev; i < prevLen; ++i) window[n++] = prev[i];
    for (const char* p = end - fromChunk; p < end; ++p) window[n++] = *p;
    const std::size_t held = splitCharacter(std::string_view(window, n));
    if (held == 0 || held > static_cast<std::size_t>(written - out.data())) return 0;
    std::memcpy(s.partial.data(), written - held, held);
    s.partialLen = static_cast<std::uint8_t>(held);
    return held;
  }
};

// A chunk without ESC or CR, while nothing is open, no CR waits and no character is cut off
// before it, cleans to itself: the part of it before a character cut off at its end, which is
// held back. None for any other chunk.
std::optional<std::string_view> plainPart(CleanerState& s, std::string_view chunk) {
  const char* const end = chunk.data() + chunk.size();
  if (s.depth > 0 || s.cr || s.partialLen > 0 ||
      bytes::findEitherFar(chunk.data(), end, ESC, CR) != end)
    return std::nullopt;
  const std::size_t held =
      splitCharacter(chunk.substr(chunk.size() - std::min<std::size_t>(4, chunk.size())));
  std::memcpy(s.partial.data(), end - held, held);
  s.partialLen = static_cast<std::uint8_t>(held);
  s.offset += chunk.size();
  return chunk.substr(0, chunk.size() - held);
}

}  // namespace

std::string Clean(std::string_view s) {
  CleanerState state;
  std::string out;
  Machine m(state, out, s);
  m.run();
  m.finish();
  return out;
}

std::string_view Cleaner::Clean(std::string_view chunk) {
  if (auto plain = plainPart(st, chunk)) return *plain;
  cleaned.clear();
  Machine m(st, cleaned, chunk);
  if (!m.passThrough()) {
    m.run();
    m.settle();
  }
  return cleaned;
}

std::string Cleaner::Flush() {
  std::string out(st.partial.data(), st.partialLen);
  const std::uint64_t offset = st.offset;
  st = detail::CleanerState();
  st.offset = offset;
  return out;
}

std::size_t Cleaner::Held() const {
  if (st.cr) return static_cast<std::size_t>(st.offset - st.crAt);
  if (st.depth > 0) return static_cast<std::size_t>(st.offset - st.open[0].start);
  return st.partialLen;
}

}  // namespace term
