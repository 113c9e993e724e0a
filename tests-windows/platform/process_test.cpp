// What children inherit, the clock's texts, and the fault path, with real processes.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ctime>
#include <regex>

#include "base/paths.h"
#include "os/env.h"
#include "platform/alert.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/win32.h"
#include "support/child.h"

using namespace trellic;
using testing_support::helperPath;
using testing_support::runCommandLine;
using testing_support::unhex;

namespace {

// Only the program's path is quoted; the arguments are appended as they are, so one with spaces
// must bring its own quotes.
std::wstring helper(const std::wstring& args) {
  return L"\"" + helperPath() + L"\" " + args;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST(SetEnvironment, ReachesTheRuntimeTheSystemAndEveryChild) {
  os::setEnvironment("TRELLIC_TEST_VALUE", "Größe ✓ 1");
  EXPECT_EQ(os::environmentValue("TRELLIC_TEST_VALUE"), "Größe ✓ 1");
  // The C runtime keeps its own copy of the environment beside the system's, so each is read
  // separately, and a child shows what is inherited.
  const wchar_t* crt = ::_wgetenv(L"TRELLIC_TEST_VALUE");
  ASSERT_NE(crt, nullptr);
  EXPECT_EQ(os::fromWide(crt), "Größe ✓ 1");
  auto child = runCommandLine(helper(L"env TRELLIC_TEST_VALUE"));
  ASSERT_TRUE(child.started);
  // The child's answer is hex, which keeps the non-ASCII bytes apart from any console code page;
  // its line end must go before decoding.
  EXPECT_EQ(unhex(trimmed(child.out)), "Größe ✓ 1");

  os::setEnvironment("TRELLIC_TEST_VALUE", "2");
  // Overwriting is checked through the narrow table too, which the runtime keeps apart from the
  // wide one read above.
  EXPECT_STREQ(std::getenv("TRELLIC_TEST_VALUE"), "2");
  EXPECT_EQ(unhex(trimmed(runCommandLine(helper(L"env TRELLIC_TEST_VALUE")).out)), "2");
}

// The local time in the text, less its offset, is the same instant again.
TEST(Clock, Rfc3339TextNamesTheSameInstant) {
  // Groups 1 to 6 are date and time, 7 the whole offset, 8 its sign, 9 and 10 its hours and
  // minutes. After "Z" the last three are empty, so they are read only when group 7 is something
  // else.
  const std::regex form(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):(\d\d)))");
  // 1700000000 falls in November 2023 and 1719835200 in July 2024, so a zone with daylight saving
  // is tried with both of its offsets.
  for (std::time_t t :
       {std::time_t(0), std::time_t(1700000000), std::time_t(1719835200), std::time(nullptr)}) {
    std::string s = rfc3339Local(t);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(s, m, form)) << s;
    struct tm fields {};
    fields.tm_year = std::stoi(m[1]) - 1900;
    fields.tm_mon = std::stoi(m[2]) - 1;
    fields.tm_mday = std::stoi(m[3]);
    fields.tm_hour = std::stoi(m[4]);
    fields.tm_min = std::stoi(m[5]);
    fields.tm_sec = std::stoi(m[6]);
    long offset = 0;
    if (m[7] != "Z") {
      // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600
      // seconds.
      offset = (std::stol(m[9]) * 3600 + std::stol(m[10]) * 60) * (m[8] == "-" ? -1 : 1);
      EXPECT_NE(offset, 0) << s;  // a zero offset is written "Z"
    }
    // _mkgmtime takes the fields as UTC, so the offset must come off: 14:00 at +02:00 less 7200
    // seconds is 12:00 UTC.
    EXPECT_EQ(_mkgmtime(&fields) - offset, t) << s;

    struct tm local {};
    localtime_s(&local, &t);
    char want[32];
    std::strftime(want, sizeof want, "%Y%m%d-%H%M%S", &local);
    EXPECT_EQ(compactLocal(t), want);
  }
}

TEST(Faults, AnAccessViolationAndAnAbortReachTheHandler) {
  struct {
    const wchar_t* kind;
    const char* want;
  } cases[] = {
      {L"access", "fault: access violation (0xC0000005) at trellic_test_helper.exe+0x"},
      {L"abort", "fault: signal: aborted"},
  };
  for (const auto& c : cases) {
    auto child = runCommandLine(helper(std::wstring(L"fault ") + c.kind));
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.code, 1u) << child.out;
    // rfind from position 0 matches only at the start, so the address after "+0x", which changes
    // with each build, is not compared.
    EXPECT_EQ(child.out.rfind(c.want, 0), 0u) << child.out;
  }
}

TEST(Faults, TheStackTraceNamesThisProgramsFrames) {
  std::string trace = stackTrace();
  // The name is that of this test's executable; renaming the target breaks the check.
  EXPECT_NE(trace.find("test_platform.exe+0x"), std::string::npos) << trace;
  EXPECT_EQ(trace.back(), '\n');
}

TEST(Alert, LinksWithTheMessageBox) {
  // Showing it would wait for a click; that it links against user32 is what can be checked.
  void (*show)(const std::string&) = &alert;
  EXPECT_NE(show, nullptr);
}

}  // namespace
