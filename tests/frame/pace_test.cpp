#include "host/pace.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using trellic::tickPace;
using namespace std::chrono_literals;

constexpr auto tick = tickPace::tick;
const tickPace::clock::time_point t0{1000s};

// While something moves, every Update is one tick, also when it runs late, as at a fixed rate:
// the screenshot mode stages and pictures by these ticks, the work screen's sweep moves by them.
TEST(Pace, ARunningLoopCountsOneTickAnUpdateAndCarriesOnFromNowAfterAStall) {
  tickPace p(t0);
  EXPECT_EQ(p.next(), t0);
  p.ticked(t0 + 5ms);
  EXPECT_EQ(p.next(), t0 + tick);
  p.ticked(t0 + 4 * tick);  // late, but not yet stalled: the missed ticks are caught up
  EXPECT_EQ(p.next(), t0 + 2 * tick);
  p.ticked(t0 + 10 * tick);  // stalled: no race through the ticks missed
  EXPECT_EQ(p.next(), t0 + 10 * tick);
}

// While nothing moves the loop sleeps, and the ticks it slept through count on waking: a loop
// that slept for two seconds has seen sixty ticks pass, as one that never slept.
TEST(Pace, TheTicksSleptThroughCountOnWaking) {
  struct tc {
    const char* what;
    tickPace::clock::duration wokenAt;  // after the tick the last Update ran in began
    std::int64_t passed;
  } cases[] = {
      {"an event before the next tick waits for it", tick / 2, 1},
      {"at the next tick", tick, 1},
      {"within the tick after", 2 * tick + tick / 3, 2},
      {"two seconds on", 61 * tick + 1ms, 61},
  };
  for (const auto& c : cases) {
    tickPace p(t0);
    p.ticked(t0);  // the Update of the first tick ran
    const auto now = t0 + c.wokenAt;
    EXPECT_EQ(p.wake(now < p.next() ? p.next() : now), c.passed) << c.what;
    // The Update runs in the tick it woke in; the next one begins after it.
    EXPECT_LE(p.next(), std::max(now, t0 + tick)) << c.what;
    EXPECT_GT(p.next() + tick, std::max(now, t0 + tick)) << c.what;
  }
}

TEST(Pace, AnUpdateDueSomeTicksOnIsWokenAtTheStartOfItsTick) {
  tickPace p(t0);
  p.ticked(t0);
  ASSERT_TRUE(p.due(1));
  EXPECT_EQ(*p.due(1), t0 + tick);
  EXPECT_EQ(*p.due(30), t0 + 30 * tick);
  // Woken there, exactly those ticks have passed.
  EXPECT_EQ(p.wake(*p.due(30)), 30);
  EXPECT_FALSE(p.due(INT64_MAX)) << "no tick due: the loop waits for an event";
}

}  // namespace
