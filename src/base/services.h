#pragma once
// What the record asks of the world outside its window: opening a path with the desktop's
// handler, the folder dialog, starting a launcher file, desktop shortcuts and the release
// lookup. Screens draw and register actions; the actions reach the desktop only through the
// record's `services`. The program gives the record the desktop's own (`desktopServices`),
// tests give it fakes that record what was asked and answer as the test says.
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace trellic {

// A release to announce or to build: its tag and the address of its web page.
struct releaseLink {
  std::string tag;
  std::string url;
  bool operator==(const releaseLink&) const = default;
};

// Where desktop shortcuts were made.
struct shortcutPlaces {
  bool menu = false;     // the applications menu
  bool desktop = false;  // the desktop
  bool operator==(const shortcutPlaces&) const = default;
};

// Every operation may be called from any thread; `open`, `pickFolder` and `latest` wait, and are
// called on background tasks only.
class services {
 public:
  virtual ~services() = default;

  // Hands a file, a folder or a web address to the desktop's default handler and returns once
  // the handler has started, without waiting for what it opens; an error when the opener is
  // missing or refuses.
  virtual Status open(const std::string& path) = 0;

  // Shows the folder dialog titled `title`, opened at the folder `start`, and waits for it: the
  // chosen folder, cleaned, or "" when it was cancelled, failed or could not run.
  virtual std::string pickFolder(const std::string& title, const std::string& start) = 0;

  // Starts the launcher file `p` in its own folder without waiting for the game.
  virtual Status play(const std::string& p) = 0;

  // Brings the folder dialog titled `title` in front of the other windows; false where that
  // cannot be done or no such dialog shows.
  virtual bool raiseFolder(const std::string& title) = 0;

  // Makes a desktop shortcut to each launcher file of the project named `project`; says where.
  virtual Result<shortcutPlaces> shortcuts(const std::string& project,
                                           const std::vector<std::string>& launchers) = 0;

  // The launcher release to announce while `version` runs: the newest published release of
  // `repo` unless it is `version` itself; two empty texts for none and on every failure.
  virtual releaseLink latest(const std::string& repo, const std::string& version) = 0;
};

// The desktop's own: the system's opener, folder dialog, shell and shortcuts, and the code
// host's release list.
std::unique_ptr<services> desktopServices();

}  // namespace trellic
