/*
 * Checks that a program path and its arguments, joined into one command line, split back into the
 * same words. Fixed cases pin the exact text of single arguments and whole lines. The random test
 * builds lines and takes them apart with split, which follows the Windows rules without using the
 * code under test.
 */
#include "term/quote.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Splits a command line the way CommandLineToArgvW does.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  std::string program;
  // Backslashes have no special meaning in the program name: a quoted one ends at the next quote,
  // or at the end of the line if there is none.
  if (!line.empty() && line[0] == '"') {
    std::size_t close = line.find('"', 1);
    program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    i = close == std::string::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program += line[i++];
  }
  out.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        // Backslashes count as escapes only before a quote, so the whole run is measured first.
        // Three before a quote give one backslash and a literal quote; two give one backslash, and
        // the quote then opens or closes a quoted part.
        std::size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        arg.push_back(line[i++]);
      }
    }
    out.push_back(arg);
  }
  return out;
}

TEST(CommandLine, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string arg, want;
  };
  // A trailing backslash is doubled only when a closing quote follows it, as the two folder names
  // show.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "a\\\"b"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "a\\\\\\\"b"},
      {"-Targets=x,y", "-Targets=x,y"},
  };
  for (const auto& c : cases) EXPECT_EQ(term::detail::quoteArg(c.arg), c.want) << c.arg;
}

TEST(CommandLine, PutsTheProgramInQuotesWhenItHoldsABlankOrIsEmpty) {
  EXPECT_EQ(term::detail::commandLine("C:\\Windows\\system32\\cmd.exe", {}),
            "C:\\Windows\\system32\\cmd.exe");
  EXPECT_EQ(term::detail::commandLine("C:\\Program Files\\p.exe", {}),
            "\"C:\\Program Files\\p.exe\"");
  EXPECT_EQ(term::detail::commandLine("", {"x"}), "\"\" x");
  EXPECT_EQ(term::detail::commandLine("p.exe", {"-Game", "D:\\Games\\My Game", ""}),
            "p.exe -Game \"D:\\Games\\My Game\" \"\"");
}

TEST(CommandLine, SplitsBackIntoTheSameWords) {
  // Three of the twelve entries are backslashes, which makes runs of them before quotes and at the
  // end of words frequent.
  const std::string alphabet = "ab \t\"\\\\\\-=\xc3\xa9";
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  // Length zero yields empty arguments, which must survive as words of their own.
  std::uniform_int_distribution<std::size_t> length(0, 8);
  std::uniform_int_distribution<std::size_t> count(0, 4);
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::string> args;
    for (std::size_t k = count(rng); k > 0; --k) {
      std::string a;
      for (std::size_t n = length(rng); n > 0; --n) a += alphabet[pick(rng)];
      args.push_back(a);
    }
    std::string path = round % 2 ? "C:\\Program Files\\tool.exe" : "C:\\tools\\tool.exe";
    std::vector<std::string> want{path};
    want.insert(want.end(), args.begin(), args.end());
    std::string line = term::detail::commandLine(path, args);
    ASSERT_EQ(split(line), want) << line;
  }
}

}  // namespace
