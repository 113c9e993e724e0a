#include "host/pace.h"

namespace trellic {

std::optional<tickPace::clock::time_point> tickPace::due(std::int64_t ticks) const {
  // A day is beyond anything the screens wait for, and far from the clock's limits.
  constexpr std::int64_t longest = std::int64_t{kTicksPerSecond} * 60 * 60 * 24;
  if (ticks > longest) return std::nullopt;
  return next_ + (ticks - 1) * tick;
}

std::int64_t tickPace::wake(clock::time_point now) {
  if (now < next_) return 1;
  const std::int64_t slept = (now - next_) / tick;
  next_ += slept * tick;
  return slept + 1;
}

void tickPace::ticked(clock::time_point now) {
  next_ += tick;
  if (next_ < now - 4 * tick) next_ = now;
}

}  // namespace trellic
