#pragma once
// The game search, the folder dialogs and the desktop shortcuts: the pieces that need no desktop,
// so that they are the same, and tested, on every system.
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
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

// Standard base64 (padded) to bytes. Line breaks are skipped; at the first malformed group
// the decoding stops and the whole groups before it are kept.
std::string decodeBase64(std::string_view s);

// --- play ---

// Starts the launcher file `p` with its own folder as the working folder, without waiting for
// the game: through the shell on Windows, as "/bin/sh p" elsewhere (reaped in the background).
Status startLauncher(const std::string& p);

// --- shortcuts ---

// Makes this system's shortcut to each launcher (`project` names the entry files where the
// system needs names); stops at the first failure, keeping what was made before.
Status makeShortcuts(const std::string& project, const std::vector<std::string>& launchers);

// The message line's words once every shortcut is made.
extern const char* const shortcutsMade;

// The Windows shortcut script: one shell link on the desktop per path in TARGETS.
term::Cmd powershellShortcuts(const std::vector<std::string>& targets,
                              const std::vector<std::string>& env);

// The Exec value that runs the file `p` itself: one double-quoted argument.
std::string desktopExec(std::string_view p);

// The file-name-safe, lower-case form of `s`: runs of characters other than a-z and 0-9
// become one "-", with none at either end.
std::string slug(std::string_view s);

// The launcher's base name without its extension ("Grelt (trellic)").
std::string launcherName(std::string_view launcher);

// The desktop entry text for a launcher file, and the file name it is saved under for the
// project named `project` ("grelt-trellic-grelt-trellic.desktop").
std::string desktopEntry(std::string_view launcher);
std::string desktopFileName(std::string_view project, std::string_view launcher);

// The folders the desktop entries go into: the applications menu folder under `home`, then
// `desktop` when it names an existing folder.
std::vector<std::string> shortcutFolders(const std::string& home, const std::string& desktop);

}  // namespace trellic
