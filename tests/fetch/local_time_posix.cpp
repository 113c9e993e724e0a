// mktime() inside a memo answers as the C library does, and only while the memo lives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

#include "fetch/local_time.h"

namespace {

// Sets TZ for one test and puts back what was there.
class zoneFor {
 public:
  explicit zoneFor(const char* zone) {
    if (const char* was = ::getenv("TZ")) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~zoneFor() {
    if (was_) {
      ::setenv("TZ", was_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> was_;
};

struct tm localFields(int year, int mon, int mday, int hour, int min, int sec, int isdst) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_isdst = isdst;
  return t;
}

auto normalised(const struct tm& t) {
  return std::tuple(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_isdst,
                    t.tm_wday, t.tm_yday, t.tm_gmtoff);
}

TEST(LocalTimeMemo, AnswersAsTheCLibraryForEveryTimeAskedAgainAndAgain) {
  zoneFor zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Winter, summer, the hour that summer time skips, one told as summer time in winter, fields
  // past their ranges, and two that differ only in a field the memo could overlook.
  const struct tm cases[] = {
      localFields(2024, 1, 15, 12, 0, 0, -1),    localFields(2024, 7, 15, 12, 0, 0, -1),
      localFields(2024, 3, 31, 2, 30, 0, -1),    localFields(2024, 1, 15, 12, 0, 0, 1),
      localFields(2024, 13, 40, 25, 61, 61, -1), localFields(1980, 1, 1, 0, 0, 0, -1),
      localFields(2024, 7, 15, 12, 0, 1, -1),    localFields(2024, 7, 15, 12, 0, 0, 0),
  };
  struct tm plain[std::size(cases)];
  time_t expected[std::size(cases)];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    plain[i] = cases[i];
    expected[i] = ::mktime(&plain[i]);
  }
  // One memo over all of them, so that an answer given for the wrong fields shows.
  trellic::localTimeMemo memo;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      struct tm memoised = cases[i];
      EXPECT_EQ(::mktime(&memoised), expected[i]) << "case " << i << ", round " << round;
      EXPECT_EQ(normalised(memoised), normalised(plain[i])) << "case " << i << ", round " << round;
    }
  }
}

TEST(LocalTimeMemo, ForgetsItsAnswersWhenItEnds) {
  const struct tm noon = localFields(2024, 7, 15, 12, 0, 0, -1);
  time_t inBerlin = 0;
  {
    zoneFor zone("CET-1CEST,M3.5.0,M10.5.0/3");
    trellic::localTimeMemo memo;
    struct tm t = noon;
    inBerlin = ::mktime(&t);
  }
  zoneFor zone("UTC0");
  struct tm t = noon;
  trellic::localTimeMemo memo;
  EXPECT_EQ(::mktime(&t) - inBerlin, 2 * 3600);
}

}  // namespace
