#include "term/cleaner.h"

#include <cstring>
#include <optional>

namespace term {
namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\x07';
constexpr char CR = '\r';
constexpr char LF = '\n';

bool inRange(char c, unsigned lo, unsigned hi) {
  auto u = static_cast<unsigned char>(c);
  return u >= lo && u <= hi;
}

bool isDigit(char c) {
  return inRange(c, '0', '9');
}

// The index of the first byte at or after `from` that is not an ASCII digit.
std::size_t skipDigits(std::string_view s, std::size_t from) {
  while (from < s.size() && isDigit(s[from])) ++from;
  return from;
}

std::size_t findByte(std::string_view s, std::size_t from, char c) {
  if (from >= s.size()) return std::string_view::npos;
  const void* p = std::memchr(s.data() + from, c, s.size() - from);
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - s.data())
           : std::string_view::npos;
}

struct Span {
  std::size_t end = 0;     // one past the match
  std::size_t blanks = 0;  // for a cursor-forward sequence
};

// ESC "[" digits "C" at `i`, which holds an ESC.
std::optional<Span> cursorRight(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size() || s[i + 1] != '[') return std::nullopt;
  std::size_t d = i + 2;
  std::size_t j = skipDigits(s, d);
  if (j >= s.size() || s[j] != 'C') return std::nullopt;
  std::size_t count = j == d ? 1 : 0;
  for (std::size_t k = d; k < j && count <= detail::maxBlanks; ++k) {
    count = count * 10 + static_cast<std::size_t>(s[k] - '0');
  }
  return Span{j + 1, count < detail::maxBlanks ? count : detail::maxBlanks};
}

// ESC "[" digits ";1H" at `i`, which holds an ESC.
std::optional<Span> toLineStart(std::string_view s, std::size_t i) {
  if (i + 1 >= s.size() || s[i + 1] != '[') return std::nullopt;
  std::size_t j = skipDigits(s, i + 2);
  if (j == i + 2 || s.substr(j, 3) != ";1H") return std::nullopt;
  return Span{j + 3, 0};
}

// Any other sequence at `i`, which holds an ESC. When there is none, `reach` is set to the
// index of the byte that decided so (or the text's length when the text ran out first).
std::optional<Span> anyEscape(std::string_view s, std::size_t i, std::size_t& reach) {
  std::size_t n = s.size();
  if (i + 1 >= n) {
    reach = n;
    return std::nullopt;
  }
  char c = s[i + 1];
  if (c == '[') {
    std::size_t j = i + 2;
    while (j < n && inRange(s[j], 0x30, 0x3f)) ++j;
    while (j < n && inRange(s[j], 0x20, 0x2f)) ++j;
    if (j < n && inRange(s[j], 0x40, 0x7e)) return Span{j + 1, 0};
    reach = j;
    return std::nullopt;
  }
  if (c == ']') {
    std::size_t j = i + 2;
    while (j < n && s[j] != BEL && s[j] != ESC) ++j;
    if (j < n && s[j] == BEL) return Span{j + 1, 0};
    if (j + 1 < n && s[j + 1] == '\\') return Span{j + 2, 0};
    reach = j < n ? j + 1 : n;
    return std::nullopt;
  }
  if (c == '(' || c == ')' || c == '*' || c == '+') {
    if (i + 2 < n && inRange(s[i + 2], 0x20, 0x7e)) return Span{i + 3, 0};
    reach = i + 2;
    return std::nullopt;
  }
  bool twoByte = inRange(c, 0x30, 0x39) || inRange(c, 0x3c, 0x3e) || inRange(c, 0x40, 0x5a) ||
                 c == '\\' || c == '^' || c == '_' || inRange(c, 0x61, 0x7e);
  if (twoByte) return Span{i + 2, 0};
  reach = i + 1;
  return std::nullopt;
}

// What the four passes together make of the ESC at `i`, found in one look.
struct Sequence {
  enum Kind { none, spaces, lineFeed, removed } kind = none;
  std::size_t end = 0;
  std::size_t blanks = 0;
  std::size_t reach = 0;  // for none: the index of the byte that decided so
};

Sequence sequenceAt(std::string_view s, std::size_t i) {
  Sequence q;
  if (i + 1 < s.size() && s[i + 1] == '[') {
    std::size_t j = skipDigits(s, i + 2);
    if (j < s.size() && s[j] == 'C') {
      auto m = cursorRight(s, i);
      q.kind = Sequence::spaces;
      q.end = m->end;
      q.blanks = m->blanks;
      return q;
    }
    if (j > i + 2 && s.substr(j, 3) == ";1H") {
      q.kind = Sequence::lineFeed;
      q.end = j + 3;
      return q;
    }
  }
  if (auto a = anyEscape(s, i, q.reach)) {
    q.kind = Sequence::removed;
    q.end = a->end;
  }
  return q;
}

// Appends text that holds no ESC, turning each CR LF into LF, also a CR that ended the output
// so far and an LF that begins `run`.
void appendPlain(std::string& out, std::string_view run) {
  if (!run.empty() && run.front() == LF && !out.empty() && out.back() == CR) {
    out.back() = LF;
    run.remove_prefix(1);
  }
  for (;;) {
    std::size_t cr = findByte(run, 0, CR);
    if (cr == std::string_view::npos || cr + 1 >= run.size()) {
      out.append(run);
      return;
    }
    out.append(run.substr(0, cr));
    if (run[cr + 1] == LF) {
      out.push_back(LF);
      run.remove_prefix(cr + 2);
    } else {
      out.push_back(CR);
      run.remove_prefix(cr + 1);
    }
  }
}

// One regular-expression-style replace-all pass: each match found at an ESC, left to right,
// is replaced; everything else is copied.
template <class Match, class Replace>
std::string replaceAll(std::string_view s, Match match, Replace replace) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t e = findByte(s, i, ESC);
    if (e == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    out.append(s.substr(i, e - i));
    if (auto m = match(s, e)) {
      replace(out, *m);
      i = m->end;
    } else {
      out.push_back(ESC);
      i = e + 1;
    }
  }
  return out;
}

std::string crlfToLf(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendPlain(out, s);
  return out;
}

// The last `c` before `end` that lies within the last `maxHeld` bytes of `s`; only such a
// byte can begin a held-back end.
std::size_t lastHoldable(std::string_view s, std::size_t end, char c) {
  std::size_t floor = s.size() > detail::maxHeld ? s.size() - detail::maxHeld : 0;
  for (std::size_t i = end; i > floor;) {
    if (s[--i] == c) return i;
  }
  return std::string_view::npos;
}

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// How many bytes the character that `lead` begins has, and the range allowed for its second
// byte; 0 when `lead` begins no multi-byte character.
struct Lead {
  std::size_t length = 0;
  unsigned lo = 0x80, hi = 0xbf;
};

Lead leadOf(unsigned char b) {
  if (b >= 0xc2 && b <= 0xdf) return {2};
  if (b == 0xe0) return {3, 0xa0, 0xbf};
  if (b == 0xed) return {3, 0x80, 0x9f};
  if (b >= 0xe1 && b <= 0xef) return {3};
  if (b == 0xf0) return {4, 0x90, 0xbf};
  if (b >= 0xf1 && b <= 0xf3) return {4};
  if (b == 0xf4) return {4, 0x80, 0x8f};
  return {};
}

// Where a UTF-8 character cut off at the end of `s` begins, or s.size().
std::size_t splitCharacter(std::string_view s) {
  std::size_t n = s.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    std::size_t k = n - back;
    if (isContinuation(s[k])) continue;
    Lead lead = leadOf(static_cast<unsigned char>(s[k]));
    if (lead.length <= back) return n;
    if (back >= 2 && !inRange(s[k + 1], lead.lo, lead.hi)) return n;
    return k;
  }
  return n;
}

// An ESC as the very last byte may be the first half of the ESC "\" that ends a window-title
// command opened just before it; then the whole command waits, or its text would leak.
std::size_t openTitleBefore(std::string_view s, std::size_t lastEsc) {
  std::size_t p = lastHoldable(s, lastEsc, ESC);
  if (p == std::string_view::npos) return lastEsc;
  if (p + 1 >= lastEsc || s[p + 1] != ']') return lastEsc;
  if (findByte(s.substr(0, lastEsc), p + 2, BEL) != std::string_view::npos) return lastEsc;
  return p;
}

// A CR that the cleaning may still pair with an LF of the next chunk: the last CR before
// `cut` when nothing but sequences that clean to nothing follow it.
std::size_t pendingReturn(std::string_view s, std::size_t cut) {
  std::size_t c = lastHoldable(s, cut, CR);
  if (c == std::string_view::npos) return cut;
  std::string_view between = s.substr(c + 1, cut - c - 1);
  if (between.empty()) return c;
  if (between.front() != ESC || !term::Clean(between).empty()) return cut;
  return c;
}

// Whether `t`, which begins with an ESC, may still grow into a cursor move: ESC "[" digits "C"
// or ESC "[" digits ";1H".
bool mayBecomeMove(std::string_view t) {
  if (t.size() == 1) return true;
  if (t[1] != '[') return false;
  std::size_t j = skipDigits(t, 2);
  if (j == t.size()) return true;
  std::string_view rest = t.substr(j);
  return j > 2 && (rest == ";" || rest == ";1");
}

// `s` after the first two passes: cursor moves as blanks and line feeds.
std::string movesReplaced(std::string_view s) {
  std::string blanks = replaceAll(
      s, cursorRight, [](std::string& out, const Span& m) { out.append(m.blanks, ' '); });
  return replaceAll(blanks, toLineStart, [](std::string& out, const Span&) { out.push_back(LF); });
}

// Whether the sequence at the ESC `p` may still change with text that comes after `s`. The
// escape pass reads it after the cursor moves have become blanks and line feeds, so a move
// inside it (in the body of a window title, or right after an opened control sequence) is
// read through, and a move that is still incomplete at the end leaves it open.
bool staysOpen(std::string_view s, std::size_t p) {
  std::size_t reach = 0;
  if (anyEscape(s, p, reach)) return false;
  if (reach < s.size()) {
    // Only an ESC where it stopped (for a title, the ESC in its body) can begin a move.
    const bool title = s[p + 1] == ']';
    if (title ? s[reach - 1] != ESC : s[reach] != ESC) return false;
  }
  const std::string t = movesReplaced(s.substr(p));
  if (t.empty() || t[0] != ESC) return false;
  const std::size_t last = t.rfind(ESC);
  const std::size_t openFrom = mayBecomeMove(std::string_view(t).substr(last)) ? last : t.size();
  std::size_t stop = 0;
  if (anyEscape(t, 0, stop)) return false;
  return stop >= openFrom;
}

// The first ESC before `cut`, within the bytes that may be held, whose sequence stays open, or
// `cut`. A cursor move that completes a sequence opened before it is only read as part of it
// when both are cleaned together.
std::size_t firstOpen(std::string_view s, std::size_t cut) {
  std::size_t from = s.size() > detail::maxHeld ? s.size() - detail::maxHeld : 0;
  for (std::size_t p = findByte(s, from, ESC); p != std::string_view::npos && p < cut;
       p = findByte(s, p + 1, ESC)) {
    if (staysOpen(s, p)) return p;
  }
  return cut;
}

}  // namespace

std::string Clean(std::string_view s) {
  if (findByte(s, 0, ESC) == std::string_view::npos &&
      findByte(s, 0, CR) == std::string_view::npos) {
    return std::string(s);
  }
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  const std::size_t n = s.size();
  // One past where the last ESC that started no sequence stopped looking (0: none). A cursor
  // move replaced before that point would change what the separate passes see there.
  std::size_t reachEnd = 0;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && s[j] != ESC && s[j] != CR) ++j;
    if (j > i) {
      // An LF right after a CR that was followed only by removed sequences still pairs.
      if (s[i] == LF && !out.empty() && out.back() == CR) {
        out.back() = LF;
        ++i;
      }
      out.append(s.data() + i, j - i);
    }
    if (j == n) break;
    if (s[j] == CR) {
      bool pair = j + 1 < n && s[j + 1] == LF;
      out.push_back(pair ? LF : CR);
      i = j + (pair ? 2 : 1);
      continue;
    }
    Sequence q = sequenceAt(s, j);
    if (q.kind == Sequence::none) {
      out.push_back(ESC);
      i = j + 1;
      reachEnd = q.reach + 1;
      continue;
    }
    if (q.kind != Sequence::removed &&
        (reachEnd > j || (q.kind == Sequence::spaces && q.blanks == 0))) {
      return detail::cleanByPasses(s);
    }
    if (q.kind == Sequence::spaces) out.append(q.blanks, ' ');
    if (q.kind == Sequence::lineFeed) {
      if (!out.empty() && out.back() == CR) {
        out.back() = LF;
      } else {
        out.push_back(LF);
      }
    }
    i = q.end;
    reachEnd = 0;
  }
  return out;
}

std::string Cleaner::Clean(std::string_view chunk) {
  std::string joined;
  std::string_view s = chunk;
  if (!tail.empty()) {
    joined.reserve(tail.size() + chunk.size());
    joined.append(tail).append(chunk);
    s = joined;
  }
  std::size_t cut = detail::unfinished(s);
  std::string out = term::Clean(s.substr(0, cut));
  tail.assign(s.substr(cut));
  return out;
}

std::string Cleaner::Flush() {
  std::string rest;
  rest.swap(tail);
  std::size_t esc = rest.find(ESC);
  if (esc != std::string::npos) rest.resize(esc);
  if (!rest.empty() && rest.back() == CR) rest.pop_back();
  return term::Clean(rest);
}

namespace detail {

std::string cleanByPasses(std::string_view s) {
  std::string lines = movesReplaced(s);
  std::string bare = replaceAll(
      lines,
      [](std::string_view t, std::size_t i) {
        std::size_t reach = 0;
        return anyEscape(t, i, reach);
      },
      [](std::string&, const Span&) {});
  return crlfToLf(bare);
}

std::size_t unfinished(std::string_view s) {
  std::size_t n = s.size();
  std::size_t cut = n;
  std::size_t esc = lastHoldable(s, n, ESC);
  if (esc != std::string_view::npos && !escapeEnds(s.substr(esc))) {
    cut = esc == n - 1 ? openTitleBefore(s, esc) : esc;
  }
  cut = firstOpen(s, cut);
  if (cut < n) return pendingReturn(s, cut);
  cut = pendingReturn(s, n);
  if (cut < n) return cut;
  return splitCharacter(s);
}

bool escapeEnds(std::string_view e) {
  if (e.size() < 2) return false;
  char c = e[1];
  if (c == '(' || c == ')' || c == '*' || c == '+') return e.size() >= 3;
  if (c == '[') {
    for (std::size_t i = 2; i < e.size(); ++i) {
      if (!inRange(e[i], 0x20, 0x3f)) return true;
    }
    return false;
  }
  if (c == ']') return e.find(BEL) != std::string_view::npos;
  return true;
}

}  // namespace detail
}  // namespace term
