#pragma once
// The source download under way, as the work screen's step line tells it: kept apart from the
// download itself so that the screens read it without the code host's headers.
#include <chrono>
#include <cstdint>
#include <string>

namespace trellic {

struct fetchFigures {
  std::string repo;
  int n = 0, of = 0;                      // source n of `of`; `of` is 0 while none downloads
  std::int64_t got = 0, total = -1;       // bytes of its archive; `total` -1 while unknown
  double rate = 0;                        // bytes a second of late; 0 while unknown
  std::chrono::milliseconds quiet{0};     // since the server last sent anything
  std::chrono::milliseconds slow{0};      // since it last sent more than a trickle
  std::int64_t files = 0, fileCount = 0;  // while the archive unpacks (`fileCount` > 0)
  bool operator==(const fetchFigures&) const = default;
};

}  // namespace trellic
