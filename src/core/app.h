#pragma once
// The one application record. The user interface is immediate-mode: every Draw records the
// whole window from this record as a list of drawing commands, paints where the list differs
// from the last frame's, and collects the click targets of that frame; the next Update
// applies a click to them. Background tasks touch only the fields GUARDED_BY(mu) below, and
// only while holding `mu`, or hand an action to `ui`, which the next Update runs on the UI
// thread; clang checks the marks (see core/locks.h).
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

#include "core/locks.h"
#include "core/manifest.h"
#include "core/result.h"
#include "core/services.h"
#include "kit/draw_list.h"

typedef struct _cairo_surface cairo_surface_t;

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

// A rectangle of integers, in layout units unless said otherwise; maximum edges are outside.
struct irect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
  bool contains(int x, int y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
  bool operator==(const irect&) const = default;
};

// A click target: its area and its action, and for a project of the picker's list its place
// among the projects shown (-1 for any other target), which the arrow keys walk.
struct hit {
  irect r;
  std::function<void()> fn;
  int listItem = -1;
};

// The saved state of one game project.
struct state {
  std::string Root;
  std::string Game;
  std::string Built;
  std::optional<std::vector<std::string>> Picked;
};

// One row of the catalog.
struct entry {
  std::string Repo;
  std::string Title;
  std::string Platform;
};

// The keys the launcher answers to; `text` is typed text (letters, digits, blanks).
enum class key {
  tab,
  enter,
  space,
  escape,
  up,
  down,
  left,
  right,
  pageUp,
  pageDown,
  home,
  end,
  text
};

// One key press of a tick, or one piece of typed text.
struct keyPress {
  key k = key::text;
  bool shift = false;   // Shift was held
  bool repeat = false;  // the key is held down and repeats
  std::string text;     // for `key::text`, in UTF-8
  bool operator==(const keyPress&) const = default;
};

// What the window host tells the record each tick.
struct input {
  double px = 0, py = 0;        // pointer position in device pixels
  bool pressed = false;         // the left button went down in this tick
  double wheelY = 0;            // vertical wheel movement in this tick (notches, up positive)
  bool closeRequested = false;  // the user asked to close the window
  bool focused = true;          // the window has the keyboard focus
  std::vector<keyPress> keys;   // in the order they came
  bool operator==(const input&) const = default;
};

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

// The source download under way, as the work screen's step line tells it.
struct fetchFigures {
  std::string repo;
  int n = 0, of = 0;                      // source n of `of`; `of` is 0 while none downloads
  std::int64_t got = 0, total = -1;       // bytes of its archive; `total` -1 while unknown
  double rate = 0;                        // bytes a second of late; 0 while unknown
  std::chrono::milliseconds quiet{0};     // since the server last sent anything
  std::int64_t files = 0, fileCount = 0;  // while the archive unpacks (`fileCount` > 0)
  bool operator==(const fetchFigures&) const = default;
};

struct fontSrc;  // a parsed font (kit)
struct face;     // a font at one pixel size (kit)

// The palette.
color rgb(std::uint32_t v);
color lighten(color c, int d);
extern const color bg, panel, edge, ink, dim, good, warn, bad;
inline constexpr color defaultAccent{208, 52, 44, 255};

// The output's lines, oldest first; a deque, so that the oldest goes in constant time once the
// bound is reached.
using outputLines = std::deque<std::string>;

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // --- fields (owner and guard as noted) ---
  manifest m;                    // UI
  state st;                      // UI
  std::string stPath;            // UI
  color accent = defaultAccent;  // UI
  screen scr = scrStart;         // UI (build start and cancel set it under mu)
  std::string found;             // UI
  std::string msg;               // UI
  bool details = false;          // UI
  double k = 1.0;                // UI: device pixels per layout unit
  std::map<std::pair<int, int>, std::unique_ptr<face>> faces;  // UI
  std::array<std::unique_ptr<fontSrc>, 3> srcs;                // UI
  std::int64_t frame = 0;                                      // UI
  std::vector<hit> hits;                                       // UI
  std::vector<hit> nextHits;                                   // UI
  bool hover = false;                                          // UI
  irect clip;                                                  // UI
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
  std::string logPath;  // UI
  std::string newTag GUARDED_BY(mu);
  std::string newURL GUARDED_BY(mu);
  std::vector<std::function<void()>> later GUARDED_BY(mu);
  // One more whenever a background task changes what a screen shows without queueing an
  // action (output lines, progress, the release), so that Update knows to draw again.
  std::uint64_t news GUARDED_BY(mu) = 0;
  std::vector<std::string> launchers;  // UI
  std::string shots;                   // UI
  int shotN = 0;                       // UI
  std::int64_t shotFrame = -1;         // UI: the tick whose picture was taken (one per tick)
  std::vector<std::string> staged;     // UI: what the screenshot mode created outside its folder
  bool quitting = false;               // UI
  std::optional<std::vector<entry>> games;  // UI
  std::vector<bool> isBuilt;                // UI
  std::string plat;                         // UI
  double scroll = 0;                        // UI
  int picking = 0;                          // UI
  std::atomic<bool> dialogOpen{false};      // a folder dialog is up; its task clears it

  // A download that receives nothing for this long fails the build.
  std::chrono::milliseconds stallLimit = std::chrono::minutes(2);  // UI
  // The keyboard: the focused target's index in `hits` (-1 for none) and the screen it belongs
  // to; whether its ring shows (a key was used since the last click); the picker's project that
  // the arrow keys start from (a place among those shown, -1 for none); the letters typed to
  // find a project and the tick of the last one.
  int focus = -1;                 // UI
  screen focusScreen = scrStart;  // UI
  bool showRing = false;          // UI
  int listFocus = -1;             // UI
  std::string typed;              // UI
  std::int64_t typedFrame = 0;    // UI
  // The output pane scrolled back: the first row shown, counted from the first line of the run
  // (`linesGone` included); none while it follows the newest lines.
  std::optional<std::uint64_t> detailTop;  // UI

  // Window state the host applies after each Update (the core never calls the window library).
  std::string title;        // UI: the window title
  bool handCursor = false;  // UI: show the pointing hand
  bool attention = false;   // UI: ask once for the user's attention (a build ended unseen)
  input in;                 // UI: this tick's input, set by the host before Update
  // What the actions do outside the window (open, folder dialog, play, shortcuts, release
  // lookup): the desktop's own in the program, fakes in tests. Set before the first Update.
  std::unique_ptr<services> sys;

  // Frames. Update decides whether a Draw may show anything new; Draw records the frame's
  // commands and paints only where they differ from the last frame's, which the surface holds.
  bool drawNeeded = true;      // UI: something visible may have changed since the last Draw
  bool repaintAll = true;      // UI: the surface's pixels are not the last frame's (new, rescaled)
  drawList cmds;               // UI: the commands of the last Draw
  std::vector<irect> damage;   // UI: device-pixel areas the last Draw painted, for the host to show
  input lastIn;                // UI: the input of the tick before
  std::uint64_t newsSeen = 0;  // UI: `news` as the last Update saw it
  std::int64_t drawnFrame = 0;     // UI: the tick of the last Draw
  int paintedW = 0, paintedH = 0;  // UI: the size of the surface the last Draw painted

  // --- saved state and manifest (core) ---
  void load(const manifest& mf);
  // Says on the message line when the project's newest build log never got its closing line.
  void noticeUnfinishedBuild();
  std::string repoDir() const;
  void save() const;
  void findLaunchers();

  // --- frame loop ---
  std::pair<int, int> Layout(int ow, int oh, double scale);
  loop Update() EXCLUDES(mu);
  void Draw(cairo_surface_t* dst) EXCLUDES(mu);
  void ui(std::function<void()> fn) EXCLUDES(mu);
  // The whole frame's commands: the header band, the screen (under `mu`), the message line.
  void record(drawList& dst) EXCLUDES(mu);
  // The device-pixel areas where `after` may look different from `before` on a surface of
  // `w` by `h` pixels; none when the lists are equal.
  std::vector<irect> changedAreas(const drawList& before, const drawList& after, int w, int h);
  // Paints `list` onto `dst` from the background up: everywhere, or only inside `areas`.
  void paint(cairo_surface_t* dst, const drawList& list, const std::vector<irect>* areas = nullptr);
  // Runs a click's or the UI queue's action. A message belongs to the screen it was set on:
  // an action that moves to another screen without setting one for it (as Cancel does) takes
  // the old one away.
  void act(const std::function<void()>& fn);
  // The message line, placed where no button lies.
  void drawMessage(drawList& dst);

  // --- drawing kit: each call appends its commands to `dst` ---
  face& getFace(double size, int kind);
  void text(drawList& dst, const std::string& s, double x, double y, double size, int kind,
            color c);
  double width(const std::string& s, double size, int kind);
  std::vector<std::string> wrap(const std::string& s, double size, int kind, double w);
  std::string fit(std::string_view s, double size, int kind, double w);
  void rect(drawList& dst, double x, double y, double w, double h, color c);
  void round(drawList& dst, double x, double y, double w, double h, double r, color c);
  void dot(drawList& dst, double x, double y, color c);
  void line(drawList& dst, double x0, double y0, double x1, double y1, double w, color c);
  // The outline of a rounded rectangle, the stroke `w` wide and centred on the edge.
  void ring(drawList& dst, double x, double y, double wd, double h, double r, double w, color c);
  void button(drawList& dst, double x, double y, double w, double h, const std::string& label,
              bool primary, bool on, std::function<void()> fn);
  void card(drawList& dst, double y, double h, const std::string& label);
  // Limits what is drawn up to `unclip` to a rectangle (edges cut to whole device pixels).
  void clipTo(drawList& dst, double x, double y, double w, double h);
  void unclip(drawList& dst);

  // --- screens (Draw holds `mu` around them) ---
  void drawStart(drawList& dst) REQUIRES(mu);
  void drawChoose(drawList& dst) REQUIRES(mu);
  void drawWork(drawList& dst) REQUIRES(mu);
  void drawDone(drawList& dst) REQUIRES(mu);
  void drawFail(drawList& dst) REQUIRES(mu);
  void drawPick(drawList& dst) REQUIRES(mu);
  void toggle(const std::string& id);
  // The picker's projects shown on the current tab, as indexes into `games`.
  std::vector<size_t> shownGames() const;

  // --- keyboard ---
  // Applies this tick's keys to the targets of the last Draw.
  void keys();
  // The focus ring around the focused target of this Draw, once a key was used.
  void drawFocus(drawList& dst);
  // Moves the work screen's output pane `rows` back towards older lines (forward when negative).
  void scrollDetails(int rows);

  // --- build runner ---
  void build() EXCLUDES(mu);
  std::vector<std::string> setupCommand() const;
  // Verdict codes are 64-bit so that no exit code of the setup can pass for -1 or -2.
  std::int64_t runBuild(job& j, std::FILE* logf) EXCLUDES(mu);
  // Takes over `logf` and closes it.
  void finish(std::int64_t code, std::FILE* logf) EXCLUDES(mu);
  void cancel() EXCLUDES(mu);
  // Waits until no build task runs, `limit` at most; true when none does.
  bool awaitRunEnd(std::chrono::milliseconds limit) EXCLUDES(mu);
  void setReason(const std::string& s) EXCLUDES(mu);
  void out(std::string_view s, std::FILE* logf) EXCLUDES(mu);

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

// Parses the three embedded fonts into `srcs` (0 regular, 1 bold, 2 monospace).
Status loadFonts(App& app);

// The user's home folder, or "." when it cannot be determined.
std::string home();

// The path of a project's state file for the repository's short name.
std::string statePath(const std::string& name);

// The state file's exact text, and its reading over `st` (case-insensitive keys; a value of
// the wrong type leaves that field alone). False when the text is not valid JSON.
std::string encodeState(const state& st);
bool decodeState(std::string_view json, state& st);

// The Play button's label for a launcher's path ("Play Grelt").
std::string playLabel(const std::string& p);

}  // namespace trellic

namespace trellic {

// The catalog: its decoding, the platform tabs (most frequent first, ties in order of first
// appearance), and whether a project's saved state records a finished build.
Result<std::vector<entry>> decodeCatalog(std::string_view text);
std::vector<std::string> platforms(const std::vector<entry>& games);
bool built(const std::string& repo);

}  // namespace trellic

namespace trellic {

// Starts the release check on a guarded background task when this build makes one: `ver`
// (the build's `version` by default) begins with "v", no screenshot mode, and not the catalog
// mode. The task stores what the services' `latest` finds for the manifest's repository in
// `newTag` and `newURL` under `mu`. Returns whether the task was started.
bool startReleaseCheck(App& app, const std::string& ver);
bool startReleaseCheck(App& app);

// Opens the window and runs the frame loop until it ends. Returns the exit status.
int runWindow(App& app);

}  // namespace trellic
