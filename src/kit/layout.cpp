// Breaking paragraphs into lines and shortening single lines, both with a given measure.
#include "kit/layout.h"

#include <algorithm>

#include "base/utf8.h"
#include "kit/drawing.h"

namespace trellic {

namespace {

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const bool space = isSpaceRune(decodeRune(s.substr(i), len));
    if (space && start != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += len;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace

std::vector<std::string> wrapText(std::string_view s, double w, const measure& width) {
  std::vector<std::string> out;
  std::string_view rest = s;
  for (;;) {
    const auto nl = rest.find('\n');
    std::string current;
    for (std::string_view word : words(rest.substr(0, nl))) {
      if (!current.empty()) {
        std::string longer = current + " ";
        longer += word;
        if (width(longer) > w) {
          out.push_back(std::move(current));
          current.assign(word);
        } else {
          current = std::move(longer);
        }
      } else {
        current.assign(word);
      }
    }
    out.push_back(std::move(current));
    if (nl == std::string_view::npos) return out;
    rest.remove_prefix(nl + 1);
  }
}

namespace {

// More code points than any line of the window shows at any size; a text longer than this is
// never measured whole.
constexpr std::size_t kFitRunes = 4096;

// The first `n` code points of `s` (or all of them), decoding no more than they take.
std::u32string headRunes(std::string_view s, std::size_t n) {
  return toRunes(s.substr(0, std::min(s.size(), 4 * n))).substr(0, n);
}

// The last `n` code points of `s`, as decoding the whole text would give them. A decoder that
// starts anywhere falls in step with one that started at the beginning within three bytes, so
// three bytes more than `n` code points can take are enough.
std::u32string tailRunes(std::string_view s, std::size_t n) {
  const std::size_t take = std::min(s.size(), 4 * n + 3);
  std::u32string r = toRunes(s.substr(s.size() - take));
  return r.size() > n ? r.substr(r.size() - n) : r;
}

}  // namespace

std::string fitText(std::string_view s, double w, const measure& width) {
  // A text of more than kFitRunes code points never fits: only its two ends are decoded and
  // no candidate longer than kFitRunes is measured, so a line of 50 MB costs what one of a
  // few kilobytes does. Every code point takes at most 4 bytes, so a longer text is known to
  // be one without counting.
  const bool huge = s.size() > 4 * kFitRunes;
  const std::u32string whole = huge ? std::u32string() : toRunes(s);
  const std::size_t n = huge ? kFitRunes + 1 : whole.size();
  if (n <= 4) return std::string(s);
  if (n <= kFitRunes && width(std::string(s)) <= w) return std::string(s);
  const std::size_t most = std::min(n - 1, kFitRunes);
  const std::u32string head = huge ? headRunes(s, (most + 1) / 2) : whole;
  const std::u32string tail = huge ? tailRunes(s, most / 2) : whole;
  // The head takes the odd code point.
  auto candidate = [&](size_t kept) {
    return fromRunes(std::u32string_view(head).substr(0, (kept + 1) / 2)) + " \u2026 " +
           fromRunes(std::u32string_view(tail).substr(tail.size() - kept / 2));
  };
  size_t lo = 4, hi = most;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(candidate(mid)) <= w) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return candidate(lo);
}

std::vector<std::string> drawing::wrap(const std::string& s, double size, int kind, double w) {
  return wrapText(s, w, [&](const std::string& line) { return width(line, size, kind); });
}

std::string drawing::fit(std::string_view s, double size, int kind, double w) {
  return fitText(s, w, [&](const std::string& line) { return width(line, size, kind); });
}

}  // namespace trellic
