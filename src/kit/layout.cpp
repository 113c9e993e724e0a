// Breaking paragraphs into lines and shortening single lines, both measured with `width`.
#include <string_view>

#include "core/app.h"
#include "core/utf8.h"

namespace trellic {

namespace {

// White space as words are split at: ASCII space and controls, NEL, no-break space and the
// Unicode space separators.
bool isSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const bool space = isSpace(decodeRune(s.substr(i), len));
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

std::vector<std::string> App::wrap(const std::string& s, double size, int kind, double w) {
  std::vector<std::string> out;
  std::string_view rest = s;
  for (;;) {
    const auto nl = rest.find('\n');
    std::string current;
    for (std::string_view word : words(rest.substr(0, nl))) {
      if (!current.empty()) {
        std::string longer = current + " ";
        longer += word;
        if (width(longer, size, kind) > w) {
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

std::string App::fit(const std::string& s, double size, int kind, double w) {
  const std::u32string runes = toRunes(s);
  const size_t n = runes.size();
  if (n <= 4 || width(s, size, kind) <= w) return s;
  const std::u32string_view cps = runes;
  // The head takes the odd code point.
  auto candidate = [&](size_t kept) {
    return fromRunes(cps.substr(0, (kept + 1) / 2)) + " \u2026 " +
           fromRunes(cps.substr(n - kept / 2));
  };
  size_t lo = 4, hi = n - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(candidate(mid), size, kind) <= w) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return candidate(lo);
}

}  // namespace trellic
