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

// Some system texts name the file they are about by a placeholder (Windows: "bad EXE format for
// %1", code 193): the file's name goes in its place, and no text keeps a bare "%1".
TEST(ErrorText, PutsTheFilesNameWhereTheTextNamesIt) {
  const struct {
    const char *text, *subject, *want;
  } cases[] = {
      {"bad EXE format for %1", "setup.cmd", "bad EXE format for setup.cmd"},
      {"%1 is not a valid Win32 application", "Grelt (trellic).cmd",
       "Grelt (trellic).cmd is not a valid Win32 application"},
      {"%1 and %1", "a", "a and a"},
      {"bad EXE format for %1", "", "bad EXE format for the file"},
      {"no placeholder, 100%", "a.exe", "no placeholder, 100%"},
      {"%", "a", "%"},
  };
  for (const auto& c : cases) EXPECT_EQ(os::withSubject(c.text, c.subject), c.want) << c.text;
  for (int code : {2, 5, 193}) {
    const std::string text = os::errorText(code, "setup.cmd");
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    if (text != os::errorText(code)) {
      EXPECT_NE(text.find("setup.cmd"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(os::sysError("open", "C:\\x\\y.exe", 193).text(),
            "open C:\\x\\y.exe: " + os::errorText(193, "C:\\x\\y.exe"));
}

}  // namespace
