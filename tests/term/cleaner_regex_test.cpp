// The cleaning against the same four patterns run by a regular-expression engine.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "term/cleaner.h"
#include "term/passes_re2.h"
#include "term/visible.h"

namespace {

using namespace std::string_literals;
using term_test::visible;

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
    std::string want = term_test::byRegularExpressions(s);
    std::string got = term::Clean(s);
    if (got != want) {
      ++failures;
      ADD_FAILURE() << "input " << visible(s) << "\n want " << visible(want) << "\n  got "
                    << visible(got);
    }
  }
}

}  // namespace
