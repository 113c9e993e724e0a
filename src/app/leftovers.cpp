/*
 * Deletes files that ended launchers left in two folders, going by the process id in the file
 * name. `sweep` walks a folder and asks the given owner function for that id: 0 means the name
 * does not fit and the file stays, while another id goes to `removeIfAbandoned` with the path.
 */
#include "app/leftovers.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/app.h"
#include "base/paths.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace trellic {
namespace {

// The process id that follows `at` in `name` when a "-" ends it, else 0.
long pidAt(std::string_view name, std::size_t at) {
  long pid = 0;
  std::size_t i = at;
  // Reads at most ten digits; an eleventh leaves `i` on a digit instead of the "-", so the result
  // is 0.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i - at < 10; ++i) {
    pid = pid * 10 + (name[i] - '0');
  }
  return i > at && i < name.size() && name[i] == '-' ? pid : 0;
}

long archiveOwner(std::string_view name) {
  constexpr std::string_view prefix = "trellic-";
  if (!name.starts_with(prefix) || !name.ends_with(".zip")) return 0;
  return pidAt(name, prefix.size());
}

long stateSaveOwner(std::string_view name) {
  constexpr std::string_view marker = ".json.tmp-";
  const std::size_t at = name.find(marker);
  // In "save.json.tmp-4711-x" the marker starts at 4 and is ten long, so the id is read from 14.
  return at == std::string_view::npos ? 0 : pidAt(name, at + marker.size());
}

template <class Owner>
void sweep(const std::string& folder, Owner owner) {
  std::error_code ec;
  // With `ec` passed, a folder that is absent or unreadable ends the loop instead of throwing.
  for (auto it = std::filesystem::directory_iterator(fsPath(folder), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = pathText(it->path().filename());
    if (const long pid = owner(name)) (void)removeIfAbandoned(pathText(it->path()), pid);
  }
}

}  // namespace

void sweepLeftovers(const std::string& tempFolder, const std::string& stateFolder) {
  sweep(tempFolder, archiveOwner);
  sweep(stateFolder, stateSaveOwner);
}

void sweepLeftovers() {
  sweepLeftovers(tempDir(), dirName(statePath("x")));
}

}  // namespace trellic
