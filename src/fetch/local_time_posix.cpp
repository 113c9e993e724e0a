#include <dlfcn.h>

#include <array>
#include <ctime>
#include <vector>

#include "fetch/local_time.h"

namespace {

using mktimeFn = time_t (*)(struct tm*);

mktimeFn systemMktime() {
  static const auto fn = reinterpret_cast<mktimeFn>(::dlsym(RTLD_NEXT, "mktime"));
  return fn;
}

// The fields mktime() reads; the day of the week and of the year it only writes.
using fields = std::array<int, 7>;

fields fieldsOf(const struct tm& t) {
  return {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_isdst};
}

struct answer {
  fields asked;
  struct tm normalised;
  time_t time;
};

// A few distinct times are all an archive holds as a rule; past this many each further one is
// asked of the C library every time, as without the memo.
constexpr std::size_t mostKept = 64;

struct memo {
  int depth = 0;
  std::vector<answer> kept;
};

thread_local memo local;

}  // namespace

// Takes the place of the C library's mktime() in the whole program, which the zip reader, loaded
// later, binds to as well (the program exports it); outside a memo it is the C library's own.
extern "C" time_t mktime(struct tm* t) {
  const mktimeFn system = systemMktime();
  if (local.depth == 0 || !t) return system(t);
  const fields asked = fieldsOf(*t);
  for (const answer& a : local.kept) {
    if (a.asked == asked) {
      *t = a.normalised;
      return a.time;
    }
  }
  const time_t result = system(t);
  if (result != static_cast<time_t>(-1) && local.kept.size() < mostKept)
    local.kept.push_back({asked, *t, result});
  return result;
}

namespace trellic {

localTimeMemo::localTimeMemo() {
  ++local.depth;
}

localTimeMemo::~localTimeMemo() {
  // The zone may change between two reads of a directory; the next memo asks afresh.
  if (--local.depth == 0) local.kept.clear();
}

}  // namespace trellic
