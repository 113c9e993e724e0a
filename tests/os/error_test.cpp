// A failed system call as an error value: one wording on every system.
#include "os/error.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Codes that every system knows: POSIX's and Windows's "no such file" (2) and "access denied"
// (5 on Windows, "input/output error" on POSIX), and one that no system knows.
constexpr int kKnown[] = {2, 5};
constexpr int kUnknown = 0x2fff0001;

TEST(ErrorText, IsTheSystemsTextInLowerCaseWithoutAFinalStop) {
  for (int code : kKnown) {
    const std::string text = os::errorText(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_FALSE(std::isupper(static_cast<unsigned char>(text.front()))) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back()))) << text;
  }
  EXPECT_FALSE(os::errorText(kUnknown).empty());
}

TEST(SysError, NamesTheOperationAndWhatItWorkedOn) {
  EXPECT_EQ(os::sysError("open", "/x/y", 2).text(), "open /x/y: " + os::errorText(2));
  EXPECT_EQ(os::sysError("pipe", "", 2).text(), "pipe: " + os::errorText(2));
}

}  // namespace
