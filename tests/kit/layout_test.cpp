// The line-breaking and shortening rules with measures of the tests' own.
#include "kit/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
