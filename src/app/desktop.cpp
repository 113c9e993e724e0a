// The record's actions that reach outside the window through its services: opening a folder, a
// file or a web address, the folder dialogs, starting a launcher file and the desktop shortcuts.
// The user hears of every failure on the message line.
#include "app/app.h"
#include "base/paths.h"
#include "base/stamps.h"
#include "dialogs/dialogs.h"
#include "platform/fatal.h"
#include "platform/folders.h"

namespace trellic {

namespace {

// Runs the user's choice through the UI queue; nothing is queued for an empty choice.
void answer(App& app, const std::string& path, std::function<void(const std::string&)> then) {
  if (path.empty()) return;
  app.ui([then = std::move(then), path] { then(path); });
}

}  // namespace

void App::openOrTell(const std::string& p) {
  goPlain([this, p] {
    Status opened = sys->open(p);
    if (opened) return;
    // The message names the path, so the user learns where the folder or the log is.
    ui([this, p, why = opened.error().text()] { msg = "Could not open " + p + ": " + why; });
  });
}

void App::pickFolder(const std::string& heading, const std::string& inUse,
                     std::function<void(const std::string&)> then) {
  // One dialog at a time. A second click while one is up means it is out of sight: it is
  // brought to the front, or, where that cannot be done, the user hears that it is open.
  if (dialogOpen.exchange(true)) {
    goPlain([this, shown = dialogTitle] {
      if (sys->raiseFolder(shown)) return;
      ui([this] { msg = dialogAlreadyOpen; });
    });
    return;
  }
  dialogTitle = heading;
  const std::string opensAt = isDir(inUse) ? inUse : home();
  goGuarded([this, heading, opensAt, then = std::move(then)] {
    const std::string chosen = sys->pickFolder(heading, opensAt);
    dialogOpen = false;
    answer(*this, chosen, then);
  });
}

void App::chooseGame() {
  const std::string heading = "The folder " + m.Game.Name + " is installed in";
  pickFolder(heading, st.Game, [this](const std::string& p) {
    if (m.isGame(p)) {
      st.Game = p;
      found = "Chosen by you";
      msg.clear();
      // Kept at once, so that closing the window before a build loses nothing.
      save();
    } else {
      msg = "That folder has no " + m.filesText() + ". Pick the one the game is installed in.";
    }
  });
}

void App::chooseRoot() {
  pickFolder("Where to build it", st.Root, [this](const std::string& p) {
    st.Root = p;
    save();
    findLaunchers();
  });
}

void App::play(const std::string& p) {
  if (!windows) {
    // Starting is quick here, so it runs on the UI thread and the outcome shows at once.
    if (auto started = sys->play(p); !started) {
      msg = "Could not start it: " + started.error().text();
    } else {
      tellGood(startedText(p));
    }
    return;
  }
  // The shell starts the launcher and returns; its answer can take a while, so it is awaited on
  // a background thread and the outcome comes back through the UI queue.
  goGuarded([this, p] {
    auto started = sys->play(p);
    if (started) {
      ui([this, p] { tellGood(startedText(p)); });
      return;
    }
    ui([this, text = started.error().text()] { msg = "Could not start it: " + text; });
  });
}

void App::desktop() {
  auto made = sys->shortcuts(m.name(), launchers);
  if (!made) {
    msg = "Could not make the shortcuts: " + made.error().text();
    return;
  }
  tellGood(shortcutsMade(*made));
}

}  // namespace trellic
