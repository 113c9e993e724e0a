#pragma once
// The one application record. The user interface is immediate-mode: every Draw records the
// whole window from this record as a list of drawing commands, paints where the list differs
// from the last frame's, and collects the click targets of that frame; the next Update
// applies a click to them. Background tasks touch only the fields GUARDED_BY(mu) below, and
// only while holding `mu`, or hand an action to `ui`, which the next Update runs on the UI
// thread; clang checks the marks (see core/locks.h).
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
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

// A click target: its area and its action.
struct hit {
  irect r;
  std::function<void()> fn;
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

// What the window host tells the record each tick.
struct input {
  double px = 0, py = 0;        // pointer position in device pixels
  bool pressed = false;         // the left button went down in this tick
  double wheelY = 0;            // vertical wheel movement in this tick (notches, up positive)
  bool closeRequested = false;  // the user asked to close the window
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
};

struct fontSrc;  // a parsed font (kit)
struct face;     // a font at one pixel size (kit)

// The palette.
color rgb(std::uint32_t v);
color lighten(color c, int d);
extern const color bg, panel, edge, ink, dim, good, warn, bad;
inline constexpr color defaultAccent{208, 52, 44, 255};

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
  std::vector<std::string> lines GUARDED_BY(mu){""};
  std::int64_t step GUARDED_BY(mu) = 0, steps GUARDED_BY(mu) = 0;
  std::string stepText GUARDED_BY(mu);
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
  std::vector<std::string> launchers;       // UI
  std::string shots;                        // UI
  int shotN = 0;                            // UI
  std::int64_t shotFrame = -1;              // UI: the tick whose picture was taken (one per tick)
  bool quitting = false;                    // UI
  std::optional<std::vector<entry>> games;  // UI
  std::vector<bool> isBuilt;                // UI
  std::string plat;                         // UI
  double scroll = 0;                        // UI
  int picking = 0;                          // UI

  // Window state the host applies after each Update (the core never calls the window library).
  std::string title;        // UI: the window title
  bool handCursor = false;  // UI: show the pointing hand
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

  // --- drawing kit: each call appends its commands to `dst` ---
  face& getFace(double size, int kind);
  void text(drawList& dst, const std::string& s, double x, double y, double size, int kind,
            color c);
  double width(const std::string& s, double size, int kind);
  std::vector<std::string> wrap(const std::string& s, double size, int kind, double w);
  std::string fit(const std::string& s, double size, int kind, double w);
  void rect(drawList& dst, double x, double y, double w, double h, color c);
  void round(drawList& dst, double x, double y, double w, double h, double r, color c);
  void dot(drawList& dst, double x, double y, color c);
  void line(drawList& dst, double x0, double y0, double x1, double y1, double w, color c);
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

  // --- build runner ---
  void build() EXCLUDES(mu);
  std::vector<std::string> setupCommand() const;
  // Verdict codes are 64-bit so that no exit code of the setup can pass for -1 or -2.
  std::int64_t runBuild(job& j, std::FILE* logf) EXCLUDES(mu);
  // Takes over `logf` and closes it.
  void finish(std::int64_t code, std::FILE* logf) EXCLUDES(mu);
  void cancel() EXCLUDES(mu);
  void setReason(const std::string& s) EXCLUDES(mu);
  void out(std::string_view s, std::FILE* logf) EXCLUDES(mu);

  // --- folders, play, shortcuts ---
  void chooseGame();
  void chooseRoot();
  void pickFolder(const std::string& title, std::function<void(const std::string&)> then);
  void play(const std::string& p);
  void desktop();

  // --- catalog ---
  void toPicker();
  void pick(const entry& e);

  // --- screenshot mode ---
  void shotScene() EXCLUDES(mu);
  void saveShot(cairo_surface_t* dst);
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
