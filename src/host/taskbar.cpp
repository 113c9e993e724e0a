/*
 * Turns build progress into the state the button shows.
 */
#include "host/taskbar.h"

#include <algorithm>

namespace trellic {

taskbarState taskbarStateOf(const buildProgress& p) {
  if (!p.running) return {};
  if (p.steps <= 0) return {.k = taskbarState::moving};
  // Step 3 of 8 gives 2 done; step 0 stays 0 instead of wrapping when unsigned.
  const std::int64_t done = std::clamp<std::int64_t>(p.step - 1, 0, p.steps);
  return {.k = taskbarState::share,
          .done = static_cast<std::uint64_t>(done),
          .total = static_cast<std::uint64_t>(p.steps)};
}

}  // namespace trellic
