// Breaking paragraphs into lines and shortening single lines, both with a given measure.
#include "kit/layout.h"

#include "core/app.h"
#include "core/utf8.h"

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

std::string fitText(const std::string& s, double w, const measure& width) {
  const std::u32string runes = toRunes(s);
  const size_t n = runes.size();
  if (n <= 4 || width(s) <= w) return s;
  const std::u32string_view cps = runes;
  // The head takes the odd code point.
  auto candidate = [&](size_t kept) {
    return fromRunes(cps.substr(0, (kept + 1) / 2)) + " \u2026 " +
           fromRunes(cps.substr(n - kept / 2));
  };
  size_t lo = 4, hi = n - 1;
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

std::vector<std::string> App::wrap(const std::string& s, double size, int kind, double w) {
  return wrapText(s, w, [&](const std::string& line) { return width(line, size, kind); });
}

std::string App::fit(const std::string& s, double size, int kind, double w) {
  return fitText(s, w, [&](const std::string& line) { return width(line, size, kind); });
}

}  // namespace trellic
