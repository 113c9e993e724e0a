#pragma once
// The one application record. The user interface is immediate-mode: every Draw records the
// whole window from this record as a list of drawing commands, paints where the list differs
// from the last frame's, and collects the click targets of that frame; the next Update
// applies a click to them. Background tasks touch only the fields GUARDED_BY(mu) below, and
// only while holding `mu`, or hand an action to `ui`, which the next Update runs on the UI
// thread; clang checks the marks (see base/locks.h).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalog.h"
#include "app/launchers.h"
#include "base/locks.h"
#include "base/manifest.h"
#include "base/result.h"
#include "base/services.h"
#include "base/stamps.h"
#include "fetch/figures.h"
#include "kit/drawing.h"
#include "runner/output.h"

namespace term {
class Proc;
}

namespace trellic {

enum screen : int {
  scrStart = 0,
  scrWork = 1,
  scrDone = 2,
  scrFail = 3,
  scrChoose = 4,
  scrPick = 5
};

// The saved state of one game project.
struct state {
  std::string Root;
  std::string Game;
  std::string Built;
  std::optional<std::vector<std::string>> Picked;
};

// A close of the window during a build asks for a second one within this many ticks (five
// seconds), and says so on the message line.
inline constexpr std::int64_t closeAgainTicks = 150;
inline constexpr const char* closeAgainText = "A build is running. Close again to stop it.";

// The work screen's step text while the sources download, before the setup counts its steps.
inline constexpr const char* fetchStepText = "Getting the trellic's source";

// What Update asks of the window host.
enum class loop { running, terminate };

// The inputs of one build, made by `build` and handed whole to the build task.
struct job {
  std::stop_source ctx;
  std::string root;
  std::string dir;
  std::vector<source> srcs;
  std::vector<std::string> argv;
  std::chrono::milliseconds stall{0};  // a download without a byte for this long fails
  std::intptr_t inherit = -1;          // the folder's lock, held by the setup's whole tree
};

// How far a running build has come, for the window's title and task bar button.
struct buildProgress {
  bool running = false;
  std::int64_t step = 0, steps = 0;  // `steps` is 0 while the count is not known
  std::string stepText;
  bool operator==(const buildProgress&) const = default;
};

// The window title `title` with the progress of a running build before it: "27% · " once the
// step count is known (the finished steps, as the work screen's bar counts them), the step's
// text and " · " before that; `title` alone when no build runs.
std::string titleWith(const std::string& title, const buildProgress& p);

// What background tasks share with the screens: the build's output and progress, its process
// and how to stop it, its verdict's reason, the release found, and the UI queue. Every field is
// touched only with `mu` held.
struct sharedProgress {
  mutex mu;
  outputLines lines GUARDED_BY(mu){""};
  // The line in progress reached its bound: the rest of it, up to its line end, is not kept.
  bool lineCut GUARDED_BY(mu) = false;
  std::int64_t step GUARDED_BY(mu) = 0, steps GUARDED_BY(mu) = 0;
  std::string stepText GUARDED_BY(mu);
  fetchFigures fetching GUARDED_BY(mu);
  // When the setup last printed something; none before it starts.
  std::optional<std::chrono::steady_clock::time_point> lastOutput GUARDED_BY(mu);
  // Entries dropped from the front of `lines` in this run.
  std::uint64_t linesGone GUARDED_BY(mu) = 0;
  std::chrono::system_clock::time_point start GUARDED_BY(mu);
  std::shared_ptr<term::Proc> proc GUARDED_BY(mu);
  std::function<void()> stop GUARDED_BY(mu);
  bool running GUARDED_BY(mu) = false;
  bool cancelled GUARDED_BY(mu) = false;
  std::string reason GUARDED_BY(mu);
  std::string newTag GUARDED_BY(mu);
  std::string newURL GUARDED_BY(mu);
  std::vector<std::function<void()>> later GUARDED_BY(mu);
  // One more whenever a background task changes what a screen shows without queueing an
  // action (output lines, progress, the release), so that Update knows to draw again. Whoever
  // adds to it, or to `later`, calls `nudge` after releasing `mu`.
  std::uint64_t news GUARDED_BY(mu) = 0;
};

// The keyboard: the focused target's index in `hits` (-1 for none) and the screen it belongs
// to; whether its ring shows (a key was used since the last click); the picker's project that
// the arrow keys start from (a place among those shown, -1 for none); the letters typed to find
// a project and the tick of the last one. Used on the UI thread only.
struct keyboardFocus {
  int focus = -1;
  screen focusScreen = scrStart;
  bool showRing = false;
  int listFocus = -1;
  std::string typed;
  std::int64_t typedFrame = 0;
};

// Frames. Update decides whether a Draw may show anything new; Draw records the frame's
// commands and paints only where they differ from the last frame's, which the surface holds.
// Used on the UI thread only.
struct frameCache {
  bool drawNeeded = true;          // something visible may have changed since the last Draw
  bool repaintAll = true;          // the surface's pixels are not the last frame's (new, rescaled)
  drawList cmds;                   // the commands of the last Draw
  std::vector<irect> damage;       // device-pixel areas the last Draw painted, for the host to show
  input lastIn;                    // the input of the tick before
  std::uint64_t newsSeen = 0;      // `news` as the last Update saw it
  std::int64_t drawnFrame = 0;     // the tick of the last Draw
  int paintedW = 0, paintedH = 0;  // the size of the surface the last Draw painted
};

// The screenshot mode: the folder the pictures go to (none outside the mode), the scene
// staged last, the tick whose picture was taken (one per tick), and what the mode created
// outside its folder. Used on the UI thread only.
struct screenshotMode {
  std::string shots;
  int shotN = 0;
  std::int64_t shotFrame = -1;
  std::vector<std::string> staged;
};

// The one record, in named parts: what drawing needs (`drawing`), what background tasks share
// under `mu` (`sharedProgress`), the keyboard's focus, the frame cache and the screenshot mode;
// the saved state, the screens' own fields and the operations on the whole follow. Code that
// needs only a part takes that part.
class App : public drawing,
            public sharedProgress,
            public keyboardFocus,
            public frameCache,
            public screenshotMode {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- fields (owner and guard as noted) ---
  manifest m;  // UI
  // The source revision that builds fetch and the done screen compares `st.Built` with: the
  // build stamp, or in the catalog mode the tag of the release the picked manifest came from.
  std::string commit = trellic::commit;  // UI
  state st;                              // UI
  std::string stPath;                    // UI
  screen scr = scrStart;                 // UI (build start and cancel set it under mu)
  std::string found;                     // UI
  std::string msg;                       // UI
  // The text `msg` had when it last reported a success. The message line is drawn in `good`
  // while it still holds that text and in `warn` otherwise, so a message of trouble set in its
  // place needs nothing reset.
  std::string msgGood;                      // UI
  bool details = false;                     // UI
  std::int64_t frame = 0;                   // UI
  std::vector<hit> hits;                    // UI
  std::string logPath;                      // UI
  std::vector<std::string> launchers;       // UI
  bool quitting = false;                    // UI
  std::optional<std::vector<entry>> games;  // UI
  std::vector<bool> isBuilt;                // UI
  std::string plat;                         // UI
  double scroll = 0;                        // UI
  int picking = 0;                          // UI
  std::atomic<bool> dialogOpen{false};      // a folder dialog is up; its task clears it
  std::string dialogTitle;                  // UI: the title of the last folder dialog opened

  // A download that receives nothing for this long fails the build.
  std::chrono::milliseconds stallLimit = std::chrono::minutes(2);  // UI
  // The output pane scrolled back: the first row shown, counted from the first line of the run
  // (`linesGone` included); none while it follows the newest lines.
  std::optional<std::uint64_t> detailTop;  // UI
  // The done screen's first row of Play buttons in view, when they scroll: rows, kept as a
  // fraction so that a touchpad's small wheel steps add up; shown rounded to a whole row.
  double playScroll = 0;  // UI
  // The tick of a close that was only asked about, because a build was running.
  std::optional<std::int64_t> closeAskedAt;  // UI

  // Window state the host applies after each Update (the record never calls the window library).
  std::string title;        // UI: the window title, shown with `titleWith` and the progress
  bool handCursor = false;  // UI: show the pointing hand
  bool attention = false;   // UI: ask once for the user's attention (a build ended unseen)
  // What the actions do outside the window (open, folder dialog, play, shortcuts, release
  // lookup): the desktop's own in the program, fakes in tests. Set before the first Update.
  std::unique_ptr<services> sys;

  // How the host's loop is woken while it sleeps: set by the host (it posts an event to the
  // window library's queue), called by `nudge` from any thread; none before the window opens.
  std::atomic<void (*)()> waker{nullptr};
  // A wake-up was asked for since the last Update took the queue: one is enough.
  std::atomic<bool> wakeAsked{false};

  // --- saved state and manifest ---
  void load(const manifest& mf);
  // Says on the message line when the project's newest build log never got its closing line.
  void noticeUnfinishedBuild();
  std::string repoDir() const;
  void save() const;
  void findLaunchers();
  // Where the fail screen's Back and a cancelled build lead: the done screen while launchers of
  // an earlier build are there, else the start screen. Searches afresh.
  screen screenAfterStop();

  // --- frame loop ---
  std::pair<int, int> Layout(int ow, int oh, double scale);
  loop Update() EXCLUDES(mu);
  void Draw(cairo_surface_t* dst) EXCLUDES(mu);
  void ui(std::function<void()> fn) EXCLUDES(mu);
  // Wakes the host's loop when it sleeps, so that the next Update comes at once: for a task
  // that has queued an action or added to `news`. Callable from any thread.
  void nudge();
  // After Update and Draw: how many ticks from this one the next Update may wait when no
  // event comes. 1 while something moves by itself or may still be settling (the work screen,
  // the screenshot mode, a Draw that changed something); until the next check of what a screen
  // reads from outside the record; `noTickDue` when only an event can change anything.
  std::int64_t ticksUntilDue() const;
  static constexpr std::int64_t noTickDue = INT64_MAX;
  // The whole frame's commands: the header band, the screen (under `mu`), the message line.
  void record(drawList& dst) EXCLUDES(mu);
  // Runs a click's or the UI queue's action. A message belongs to the screen it was set on:
  // an action that moves to another screen without setting one for it (as Cancel does) takes
  // the old one away.
  void act(const std::function<void()>& fn);
  // The message line, placed where no button lies.
  void drawMessage(drawList& dst);
  // Puts a success on the message line.
  void tellGood(std::string text) { msg = msgGood = std::move(text); }

  // --- screens (Draw holds `mu` around them) ---
  void drawStart(drawList& dst) REQUIRES(mu);
  void drawChoose(drawList& dst) REQUIRES(mu);
  void drawWork(drawList& dst) REQUIRES(mu);
  void drawDone(drawList& dst) REQUIRES(mu);
  // Scrolls the done screen's Play buttons so that the one at `place` is in view.
  void revealPlay(size_t place);
  void drawFail(drawList& dst) REQUIRES(mu);
  void drawPick(drawList& dst) REQUIRES(mu);
  void toggle(const std::string& id);
  // The picker's projects shown on the current tab, as indexes into `games`.
  std::vector<size_t> shownGames() const;

  // The running build's progress; not running once it was cancelled.
  buildProgress progress() EXCLUDES(mu);

  // Whether this tick ends the program: a terminate signal or the screenshot mode's end at
  // once; the window's close button too, except during a build, where a first close only asks
  // for a second one within a few seconds.
  bool closeNow();

  // --- keyboard ---
  // Applies the keys of this tick from index `from` up to `until` to the targets of the last
  // Draw; true when one of them moved to another screen, which ends the tick's input.
  bool keys(size_t from, size_t until);
  // Applies this tick's press to the targets of the last Draw; true when it moved to another
  // screen.
  bool click();
  // The focus ring around the focused target of this Draw, once a key was used.
  void drawFocus(drawList& dst);
  // Moves the work screen's output pane `rows` back towards older lines (forward when negative).
  void scrollDetails(int rows);

  // --- build runner ---
  void build() EXCLUDES(mu);
  std::vector<std::string> setupCommand() const;
  // Verdict codes are 64-bit so that no exit code of the setup can pass for -1 or -2.
  std::int64_t runBuild(job& j, std::FILE* logf) EXCLUDES(mu);
  // The verdict, the reason, the logs and the queued end step, then the loop's wake-up; takes
  // over `logf` and closes it.
  void finish(std::int64_t code, std::FILE* logf) EXCLUDES(mu);
  void cancel() EXCLUDES(mu);
  // Waits until no build task runs, `limit` at most; true when none does.
  bool awaitRunEnd(std::chrono::milliseconds limit) EXCLUDES(mu);
  void setReason(const std::string& s) EXCLUDES(mu);
  void out(std::string_view s, std::FILE* logf) EXCLUDES(mu);
  // The lines, progress and `news` part of `out`.
  void addLines(std::string_view s) EXCLUDES(mu);

  // --- folders, play, shortcuts ---
  void chooseGame();
  void chooseRoot();
  // Opens the folder dialog at `inUse` (home when that is no folder); one dialog at a time.
  void pickFolder(const std::string& title, const std::string& inUse,
                  std::function<void(const std::string&)> then);
  void play(const std::string& p);
  // Opens `p` with the desktop's default handler on a background task; a failure comes back
  // through the UI queue as the message line "Could not open <p>: <reason>".
  void openOrTell(const std::string& p);
  void desktop();

  // --- catalog ---
  void toPicker();
  void pick(const entry& e);

  // --- screenshot mode ---
  void shotScene() EXCLUDES(mu);
  void saveShot(cairo_surface_t* dst);
  // Removes what the screenshot mode staged in the temporary folder.
  void dropStaged();
};

// Builds the record: fonts parsed, TRELLIC_LAUNCHER=1 set, and the embedded catalog (allGames)
// or the embedded manifest loaded.
Result<std::unique_ptr<App>> newApp(bool allGames);

// The path of a project's state file for the repository's short name.
std::string statePath(const std::string& name);

// The state file's exact text, and its reading over `st` (case-insensitive keys; a value of
// the wrong type leaves that field alone). False when the text is not valid JSON.
std::string encodeState(const state& st);
bool decodeState(std::string_view json, state& st);

}  // namespace trellic

namespace trellic {

// Starts the release check on a guarded background task when this build makes one: `ver`
// (the build's `version` by default) begins with "v", no screenshot mode, and not the catalog
// mode. The task stores what the services' `latest` finds for the manifest's repository in
// `newTag` and `newURL` under `mu`. Returns whether the task was started.
bool startReleaseCheck(App& app, const std::string& ver);
bool startReleaseCheck(App& app);

// Opens the window and runs the frame loop until it ends; `shown` runs once on the UI thread
// when the first frame is on the screen. Returns the exit status.
int runWindow(App& app, const std::function<void()>& shown = {});

}  // namespace trellic
