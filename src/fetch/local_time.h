#pragma once
// The zip reader turns each entry's MS-DOS time into a time_t with mktime() while it reads an
// archive's directory. The GNU C library, when TZ is unset, looks up the status of the zone file
// anew on every such call: for a directory of thousands of entries that costs several times more
// than reading the directory itself. The archives a code host makes date every entry alike.
namespace trellic {

// While one lives, mktime() on its thread asks the C library once for each distinct local time
// and gives the same answer to later calls with the same fields. Elsewhere, and on other threads,
// mktime() is the C library's own.
class localTimeMemo {
 public:
  localTimeMemo();
  ~localTimeMemo();
  localTimeMemo(const localTimeMemo&) = delete;
  localTimeMemo& operator=(const localTimeMemo&) = delete;
};

}  // namespace trellic
