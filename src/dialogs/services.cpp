// The desktop's own services: the pieces of the dialogs, play, shortcuts, shell and fetch code
// behind the one interface the record holds.
#include "base/services.h"

#include "dialogs/dialogs.h"
#include "dialogs/shell.h"
#include "fetch/fetch.h"

namespace trellic {
namespace {

class desktop final : public services {
 public:
  Status open(const std::string& path) override { return shellOpen(path, ""); }
  std::string pickFolder(const std::string& title, const std::string& start) override {
    return runFolderDialog(title, start);
  }
  Status play(const std::string& p) override { return startLauncher(p); }
  bool raiseFolder(const std::string& title) override { return raiseDialog(title); }
  Result<shortcutPlaces> shortcuts(const std::string& project,
                                   const std::vector<std::string>& launchers) override {
    return makeShortcuts(project, launchers);
  }
  releaseLink latest(const std::string& repo, const std::string& version) override {
    return trellic::latest(repo, version);
  }
};

}  // namespace

std::unique_ptr<services> desktopServices() {
  return std::make_unique<desktop>();
}

}  // namespace trellic
