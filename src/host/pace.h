#pragma once
// The frame loop's clock. Update runs on a grid of ticks, 30 a second, at most once per tick.
// While something moves the loop runs every tick, counting one per Update even when one runs
// late, as a frame loop at a fixed rate does; while nothing moves it sleeps until an event or
// a tick something is due at, and the ticks that passed meanwhile count, so that whatever
// counts ticks (the typed title that expires after a second, the one-second checks) keeps the
// time of a loop that never slept.
#include <chrono>
#include <cstdint>
#include <optional>

namespace trellic {

inline constexpr int kTicksPerSecond = 30;

class tickPace {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr clock::duration tick = std::chrono::nanoseconds(1'000'000'000 / kTicksPerSecond);

  explicit tickPace(clock::time_point start) : next_(start) {}

  // When the next tick begins: no Update runs before it.
  clock::time_point next() const { return next_; }
  // When the tick `ticks` ticks on from the last Update begins (1: the next tick); none for
  // `ticks` beyond any time.
  std::optional<clock::time_point> due(std::int64_t ticks) const;
  // The loop slept and runs Update at `now`, not before next(): how many ticks passed since the
  // last Update, this one included. The ticks slept through are skipped.
  std::int64_t wake(clock::time_point now);
  // The Update of the tick at next() has run, and the frame is shown at `now`: the next tick
  // follows, or, after a stall (a suspended laptop, a slow frame), now, rather than a race
  // through the missed ticks.
  void ticked(clock::time_point now);

 private:
  clock::time_point next_;
};

}  // namespace trellic
