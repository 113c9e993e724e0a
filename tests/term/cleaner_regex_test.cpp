// The cleaning against the same four patterns run by a regular-expression engine.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "term/cleaner.h"
#include "term/visible.h"

namespace {

using namespace std::string_literals;
using term_test::visible;

RE2::Options bytes() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// Replaces every match of `re` in `s`, left to right, by what `with` makes of its groups.
std::string replaceAll(const RE2& re, const std::string& s,
                       const std::function<std::string(const re2::StringPiece*)>& with) {
  std::string out;
  re2::StringPiece text(s);
  re2::StringPiece groups[2];
  int n = std::min(2, re.NumberOfCapturingGroups() + 1);
  std::size_t pos = 0;
  while (pos <= s.size() && re.Match(text, pos, s.size(), RE2::UNANCHORED, groups, n)) {
    auto start = static_cast<std::size_t>(groups[0].data() - s.data());
    out.append(s, pos, start - pos);
    out += with(groups);
    pos = start + groups[0].size();
  }
  out.append(s, std::min(pos, s.size()), std::string::npos);
  return out;
}

std::string byRegularExpressions(const std::string& s) {
  static const RE2 cursorRight(R"(\x1b\[(\d*)C)", bytes());
  static const RE2 toLineStart(R"(\x1b\[\d+;1H)", bytes());
  static const RE2 escapes(
      R"(\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[()*+][ -~]|\x1b[0-9<=>@-Z\\^_a-~])",
      bytes());
  static const RE2 crlf("\r\n", bytes());
  std::string t = replaceAll(cursorRight, s, [](const re2::StringPiece* g) {
    std::size_t count = g[1].empty() ? 1 : 0;
    for (char d : g[1])
      count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(d - '0'), 1000);
    return std::string(std::min<std::size_t>(count, term::detail::maxBlanks), ' ');
  });
  t = replaceAll(toLineStart, t, [](const re2::StringPiece*) { return "\n"s; });
  t = replaceAll(escapes, t, [](const re2::StringPiece*) { return ""s; });
  return replaceAll(crlf, t, [](const re2::StringPiece*) { return "\n"s; });
}

TEST(Clean, MatchesTheFourRegularExpressionPassesOnRandomBytes) {
  const std::string alphabet =
      "\x1b\x1b\x1b\x1b[[[]];;0123456789\x07\r\r\n\n(*C1HmK?`=\\ a\x80\xc3\xa9\xe2\xff"s;
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  int failures = 0;
  for (int round = 0; round < 200000 && failures < 5; ++round) {
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    std::string want = byRegularExpressions(s);
    std::string got = term::Clean(s);
    std::string passes = term::detail::cleanByPasses(s);
    if (got != want || passes != want) {
      ++failures;
      ADD_FAILURE() << "input " << visible(s) << "\n want " << visible(want) << "\n  got "
                    << visible(got) << "\n passes " << visible(passes);
    }
  }
}

}  // namespace
