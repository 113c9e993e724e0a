#pragma once
// The opener behind shellOpen elsewhere than Windows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace trellic {

// Runs `opener` with the single argument `p` in `dir` ("" keeps the launcher's folder), its
// streams on the null device. An opener that ends within `grace` reports its verdict (an
// error unless it exits with 0); one still running then counts as started, because some
// openers (xdg-open without a known desktop) stay in the foreground as long as the opened
// program runs. A background thread reaps it either way. `words` may turn the opener's exit
// code into what went wrong; without them, or when they return "", the error names the
// opener and its exit status.
using openerWords = std::function<std::string(std::int64_t code, const std::string& p)>;
Status openWith(const std::string& opener, const std::string& p, const std::string& dir,
                std::chrono::milliseconds grace, const openerWords& words = {});

// xdg-open's documented exit codes in words, for opening `p`: 1 its command line was wrong,
// 2 the file is missing, 3 a tool it needs is missing (no program is set for that kind of
// thing), 4 the action failed; "" for any other code.
std::string xdgOpenWords(std::int64_t code, const std::string& p);

}  // namespace trellic
