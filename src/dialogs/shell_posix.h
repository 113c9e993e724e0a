#pragma once
// The opener behind shellOpen elsewhere than Windows.
#include <chrono>
#include <string>

#include "base/result.h"

namespace trellic {

// Runs `opener` with the single argument `p` in `dir` ("" keeps the launcher's folder), its
// streams on the null device. An opener that ends within `grace` reports its verdict (an
// error unless it exits with 0); one still running then counts as started, because some
// openers (xdg-open without a known desktop) stay in the foreground as long as the opened
// program runs. A background thread reaps it either way.
Status openWith(const std::string& opener, const std::string& p, const std::string& dir,
                std::chrono::milliseconds grace);

}  // namespace trellic
