// The cleaning against the same four patterns run by a regular-expression engine.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/cleaner.h"
#include "term/passes_re2.h"
#include "term/visible.h"

namespace {

using namespace std::string_literals;
using term_test::visible;

// Whether the cleaning of `s` equals the four passes; the first five that do not are reported.
bool matchesPasses(const std::string& s, int& failures) {
  const std::string want = term_test::byRegularExpressions(s);
  const std::string got = term::Clean(s);
  if (got == want) return true;
  if (++failures <= 5) {
    ADD_FAILURE() << "input " << visible(s) << "\n want " << visible(want) << "\n  got "
                  << visible(got);
  }
  return false;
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
    matchesPasses(s, failures);
  }
}

// Control sequences whose parameter bytes run up to and past a machine word, with the final bytes
// that turn them into blanks or a line feed, each with text after it long enough that the whole
// sequence lies in the chunk, and with a CR before it that waits for an LF. Text before them
// puts them at every place of the 64 bytes that the cleaning classifies at once.
TEST(Clean, MatchesTheRegularExpressionPassesOnParametersOfEveryLength) {
  std::vector<std::string> params = {
      "?25", "38;5;123", "38;5;1234", "1;2;3;4;5;6;7;8", "12;10",   "12;", ":1", "1:1", "=;1",
      "250", "251",      "999",       "1234567",         "12345678"};
  for (std::size_t digits = 0; digits <= 17; ++digits) {
    const std::string number = digits == 0 ? "" : std::string(digits - 1, '0') + "7";
    params.push_back(number);
    params.push_back(number + ";1");
  }
  const std::string after = "then some text that follows" + std::string(160, '.');
  int failures = 0;
  for (const std::string& p : params) {
    for (const std::string& final : {"C"s, "H"s, "m"s, "\x01"s, " q"s, "\x1b"s}) {
      for (const std::string& before : {""s, "ab\r"s}) {
        for (std::size_t pad = 0; pad < 70; pad += pad < 8 ? 1 : 7) {
          const std::string s =
              std::string(pad, 'x') + before + "\x1b[" + p + final + after.substr(0, pad * 3);
          matchesPasses(s, failures);
        }
      }
    }
  }
}

// Long output made of many kinds of sequences and text, so that most of it is read by the quick
// path for whole sequences, and some sequences cross its 64-byte steps.
TEST(Clean, MatchesTheRegularExpressionPassesOnLongOutput) {
  const std::vector<std::string> pieces = {
      "text ",
      "a stretch of text longer than thirty-two bytes, and then some more ",
      "\r\n",
      "\r",
      "\n",
      "\r\x1b[K\n",
      "\r\x1b[5C",
      "\x1b[31m",
      "\x1b[38;5;123m",
      "\x1b[5C",
      "\x1b[C",
      "\x1b[0C",
      "\x1b[250C",
      "\x1b[251C",
      "\x1b[999C",
      "\x1b[0005C",
      "\x1b[12;1H",
      "\x1b[1234567;1H",
      "\x1b[12345678;1H",
      "\x1b[;1H",
      "\x1b[4;7H",
      "\x1b[?25l",
      "\x1b[K",
      "\x1b]0;title\x07",
      "\x1b]0;a title with \x1b[5C in it\x07",
      "\x1b]2;name\x1b\\",
      "\x1b(B",
      "\x1b=",
      "\x1b[1;2 q",
      "\x1b[1 ;2m",
      "\x1b[" + std::string(70, '1') + "m",
      "\x1b[" + std::string(70, ';') + "C",
      "\x1b",
      "\x1b[",
      "\x07",
      "\xc3\xa9",
      "\t"};
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<std::size_t> length(128, 900);
  int failures = 0;
  for (int round = 0; round < 4000 && failures < 5; ++round) {
    std::string s;
    for (const std::size_t n = length(rng); s.size() < n;) s += pieces[pick(rng)];
    matchesPasses(s, failures);
  }
}

}  // namespace
