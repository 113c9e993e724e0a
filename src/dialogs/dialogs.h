#pragma once
// The game search, the folder dialogs and the desktop shortcuts: the pieces that need no desktop,
// so that they are the same, and tested, on every system.
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/icon.h"
#include "base/result.h"
#include "base/services.h"
#include "term/term.h"

namespace trellic {

// --- game discovery (`findGame` of `manifest`) ---

// The Steam library folders to try, in search order, repeats allowed.
std::vector<std::string> steamLibraries();

// The library folders named by the "path" entries of a Steam library list file's text.
std::vector<std::string> vdfPaths(std::string_view text);

// --- folder dialog ---

// `env` with "NAME=value" appended last, where it wins over an inherited entry of that name.
std::vector<std::string> withVariable(std::vector<std::string> env, const std::string& name,
                                      const std::string& value);

// The Windows folder browser: PowerShell prints the chosen path as base64 of its UTF-8 bytes,
// nothing on cancel. The title travels in PICK_TITLE.
term::Cmd powershellPicker(const std::string& title, const std::vector<std::string>& env);
// The same contract elsewhere, with the chosen path printed as it is. The dialog opens at the
// folder `start` (none given when empty).
term::Cmd zenityPicker(const std::string& title, const std::string& start,
                       const std::vector<std::string>& env);
term::Cmd kdialogPicker(const std::string& title, const std::string& start,
                        const std::vector<std::string>& env);

// This system's folder dialog for `title`, opening at `start` where the dialog can, ready to
// run.
term::Cmd folderDialog(const std::string& title, const std::string& start);
// The path in the dialog's trimmed reply, as this system's dialog writes it.
std::string dialogReply(std::string_view reply);

// Runs the folder dialog and waits: the chosen folder, cleaned, or "" when the dialog could
// not run, failed or was cancelled. Meanwhile the dialog's window is kept on the screen.
std::string runFolderDialog(const std::string& title, const std::string& start = "");

// Until `stop` is asked for, brings the window titled `title` back within the screen whenever
// it reaches past it: GTK sizes its file chooser by the font's density twice over, which at
// scale 2 gives a window larger than the screen, and without a window manager nothing else
// moves it. Does nothing where the system keeps windows on the screen itself.
void keepOnScreen(const std::string& title, std::stop_token stop);

// What the message line says when a second dialog is asked for and the open one cannot be
// brought to the front.
extern const char* const dialogAlreadyOpen;

// Brings the shown window titled `title` (the folder dialog) in front of the others and asks
// the window manager to give it the focus; false where the system offers no way to, or when
// no such window shows.
bool raiseDialog(const std::string& title);

// Standard base64 (padded) to bytes. Line breaks are skipped; at the first malformed group
// the decoding stops and the whole groups before it are kept.
std::string decodeBase64(std::string_view s);

// --- play ---

// Starts the launcher file `p` with its own folder as the working folder, without waiting for
// the game: through the shell on Windows, as "/bin/sh p" elsewhere (reaped in the background).
Status startLauncher(const std::string& p);

// --- shortcuts ---

// Makes this system's shortcut to each launcher (`project` names the entry files where the
// system needs names) and says where they went; stops at the first failure, keeping what was
// made before.
Result<shortcutPlaces> makeShortcuts(const std::string& project,
                                     const std::vector<std::string>& launchers);

// The message line's words once every shortcut is made, naming the places they went to.
std::string shortcutsMade(shortcutPlaces places);

// The Windows shortcut script: one shell link on the desktop per path in TARGETS, each showing
// the icon at ICON ("<file>,<index>"; the system's choice when empty).
term::Cmd powershellShortcuts(const std::vector<std::string>& targets, const std::string& icon,
                              const std::vector<std::string>& env);

// The Exec value that runs the file `p` itself: one double-quoted argument.
std::string desktopExec(std::string_view p);

// The file-name-safe, lower-case form of `s`: runs of characters other than a-z and 0-9
// become one "-", with none at either end.
std::string slug(std::string_view s);

// The launcher's base name without its extension ("Grelt (trellic)").
std::string launcherName(std::string_view launcher);

// The desktop entry text for a launcher file, showing the launcher's icon by its name in the
// icon theme, and the file name it is saved under for the project named `project`
// ("grelt-trellic-grelt-trellic.desktop").
std::string desktopEntry(std::string_view launcher);
std::string desktopFileName(std::string_view project, std::string_view launcher);

// Where the hicolor icon theme under the data folder `dataHome` keeps the launcher's icon of
// `size` pixels: <dataHome>/icons/hicolor/<size>x<size>/apps/trellic-launcher.png.
std::string iconFile(const std::string& dataHome, int size);

// Puts each picture into the hicolor theme under `dataHome`, where desktop entries find it by
// name, writing only the files that are missing or hold other bytes, each beside and renamed
// over. Stops at the first failure.
Status installIcon(const std::string& dataHome, std::span<const iconPicture> pictures);

// The folders the desktop entries go into: the applications menu folder under `home`, then
// `desktop` when it names an existing folder.
std::vector<std::string> shortcutFolders(const std::string& home, const std::string& desktop);

}  // namespace trellic
