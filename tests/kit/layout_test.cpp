// The line-breaking and shortening rules with measures of the tests' own.
#include "kit/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace {

using trellic::fitText;
using trellic::wrapText;

// One unit per byte, counting the calls.
struct counting {
  int calls = 0;
  trellic::measure fn() {
    return [this](const std::string& s) {
      ++calls;
      return static_cast<double>(s.size());
    };
  }
};

TEST(WrapText, MeasuresOneCandidateLinePerJoinedWord) {
  counting m;
  EXPECT_EQ(wrapText("aa bb cc dd\nee", 5, m.fn()),
            (std::vector<std::string>{"aa bb", "cc dd", "ee"}));
  EXPECT_EQ(m.calls, 3);  // "aa bb", "aa bb cc", "cc dd"
}

TEST(FitText, MeasuresTheTextOnceThenAboutLog2Candidates) {
  counting m;
  const std::string s(1000, 'x');
  const std::string got = fitText(s, 105, m.fn());  // " … " takes 5 bytes
  EXPECT_EQ(got, std::string(50, 'x') + " \u2026 " + std::string(50, 'x'));
  EXPECT_LE(m.calls, 1 + 10);  // log2(1000) rounded up
}

// The longest text any measure saw, and how many it measured.
struct longest {
  int calls = 0;
  std::size_t most = 0;
  trellic::measure fn() {
    return [this](const std::string& s) {
      ++calls;
      most = std::max(most, s.size());
      return static_cast<double>(s.size());
    };
  }
};

// A line of 50 MB costs no more to fit than one of a few kilobytes: only its two ends are
// read, and no candidate longer than a line could ever be is measured.
TEST(FitText, AHugeLineIsShortenedFromItsEnds) {
  const std::string huge = std::string(25 << 20, 'a') + std::string(25 << 20, 'b');
  longest m;
  EXPECT_EQ(fitText(huge, 100, m.fn()), std::string(48, 'a') + " \u2026 " + std::string(47, 'b'));
  EXPECT_LE(m.calls, 13);
  EXPECT_LE(m.most, 16u << 10);

  // Characters of several bytes keep whole at both ends, whatever byte the ends fall on.
  for (const std::string& unit : {std::string("\u00e9"), std::string("\u20ac"),
                                  std::string("\U0001F600"), std::string("x\u00e9")}) {
    std::string text = "#";
    while (text.size() < (8u << 20)) text += unit;
    text += "#";
    const std::string got = fitText(text, 40, [](const std::string& s) {
      return static_cast<double>(trellic::toRunes(s).size());
    });
    // 40 units: " … " is 3 code points, so 37 are kept: 19 at the head, 18 at the tail.
    const std::u32string runes = trellic::toRunes(got);
    ASSERT_EQ(runes.size(), 40u) << unit;
    EXPECT_EQ(runes.front(), U'#');
    EXPECT_EQ(runes.back(), U'#');
    EXPECT_EQ(runes.find(trellic::kInvalidRune), std::u32string::npos) << unit;
  }
}

// Texts of a few thousand code points are still cut exactly as the rule says.
TEST(FitText, ALongLineKeepsTheLongestCutThatFits) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += static_cast<char>('a' + i % 26);
  counting m;
  const std::string got = fitText(text, 1000, m.fn());
  EXPECT_EQ(got, text.substr(0, 498) + " \u2026 " + text.substr(text.size() - 497));
}

}  // namespace
