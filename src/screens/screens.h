#pragma once
// The five screens and the small decisions they make, kept apart from the drawing so that each
// can be checked on its own. A screen draws with the drawing part alone: it takes a read-only
// view of exactly what it shows and the actions its click targets run, and knows nothing of
// the application record, whose methods (drawStart, ...) build the two and call it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/manifest.h"
#include "fetch/figures.h"
#include "kit/drawing.h"
#include "runner/output.h"

namespace trellic {

// The fill of the work screen's output pane and of the fail screen's log panel.
inline constexpr color paneFill{10, 12, 17, 255};
// Primary button labels and the tick drawn in a ticked box.
inline constexpr color white{255, 255, 255, 255};

// --- start screen ---

// Whether a "get" link may be offered to the user: only an address that begins with "https://".
bool isGetLink(std::string_view get);

// What the start screen shows: the game, the folder chosen for it, whether that folder holds
// it and how it was found, and the folder the build goes to.
struct startView {
  const manifest& m;
  const std::string& game;
  bool found = false;
  const std::string& foundText;  // "Found in your Steam library"
  const std::string& repoDir;
};
// What its buttons do; `build` or `choose` is the main button's, as the game has choices.
struct startActions {
  std::function<void()> chooseGame, openGet, chooseRoot, build, choose;
};
void startScreen(drawing& d, drawList& dst, const startView& v, const startActions& on);

// --- choose screen ---

// The click and hover area of the card of choice `i`: three columns 277 apart from x 36, rows
// 64 apart from y 180, each card 266 by 56.
irect choiceCard(size_t i);

// "Select none" when every choice is ticked, else "Select all".
std::string selectLabel(size_t ticked, size_t total);

// "Build 2" with something ticked, "Build" with nothing.
std::string buildLabel(size_t ticked);

// What the choose screen shows: the game's choices and those ticked (none when never set).
struct chooseView {
  const manifest& m;
  const std::optional<std::vector<std::string>>& picked;
};
// What its cards and buttons do: a card ticks or unticks its choice by ID; Select all or none
// asks for every choice ticked (`every`) or none.
struct chooseActions {
  std::function<void(const std::string& id)> toggle;
  std::function<void()> back;
  std::function<void(bool every)> selectAll;
  std::function<void()> build;
};
void chooseScreen(drawing& d, drawList& dst, const chooseView& v, const chooseActions& on);

// --- work screen ---

// "Step 4 of 11:  text" once the step count is known, the text alone before.
std::string stepLine(std::int64_t step, std::int64_t steps, const std::string& text);

// A download silent for this long shows "no data for …" in place of its rate, and one that
// brought no more than a trickle for this long "almost no data for …".
inline constexpr std::chrono::seconds stallShown{10};

// What the step line adds after the step text while a source downloads: "owner/name (1 of 2),
// 12.4 of 31.0 MB, 3.1 MB/s"; the size alone while the total is unknown, the rate once known,
// "no data for 40s" in its place when the server went silent, "almost no data for 40s" when it
// sends a mere trickle, and "unpacking 120 of 431 files" while the archive unpacks.
std::string fetchLine(const fetchFigures& f);

// The step line: `stepLine`, with the download's figures after the step text while one runs
// and no setup step is known.
std::string workStepLine(std::int64_t step, std::int64_t steps, const std::string& text,
                         const fetchFigures& f);

// A setup silent for this long has the elapsed line say so.
inline constexpr std::chrono::seconds quietShown{20};

// The elapsed line; `quiet` is how long the running setup has printed nothing (none while it
// does not run).
std::string elapsedLine(std::chrono::seconds elapsed, std::optional<std::chrono::seconds> quiet);

// The share of the bar that is filled: the finished steps, at least 0.02 and at most 1.
double barFraction(std::int64_t step, std::int64_t steps);

// The lighter band that travels along the bar's fill of width `fill` once every 90 ticks.
struct band {
  double x = 0;  // from the bar's left end
  double w = 0;
};
band sweep(double fill, std::int64_t frame);

// A duration in whole seconds as "0s", "45s", "12m34s" or "1h0m5s"; negative counts as 0.
std::string elapsedText(std::chrono::seconds d);

// The output pane shows at most this many of the newest lines.
inline constexpr size_t detailRows = 14;
// The index of the first line the pane shows out of `n`.
size_t firstDetailRow(size_t n);
// The same for a pane scrolled back to `top` (counted from the run's first line, of which
// `gone` were dropped); none follows the newest.
size_t detailRowFrom(size_t n, std::uint64_t gone, std::optional<std::uint64_t> top);
// The note in the pane's last row while it is scrolled back.
inline constexpr const char* scrolledBackText =
    "Scrolled back \u00B7 End or the wheel to the bottom follows the output";
// Rows the pane moves for one notch of the wheel and for Page Up or Page Down.
inline constexpr int wheelRows = 3, pageRows = static_cast<int>(detailRows) - 1;

// What the work screen shows: the step and the download under way, the tick (the bar's band
// moves with it), how long the build has run and how long the setup has printed nothing (none
// while it does not run), and the output pane when `details` is on.
struct workView {
  std::int64_t step = 0, steps = 0;
  const std::string& stepText;
  const fetchFigures& fetching;
  std::int64_t frame = 0;
  std::chrono::seconds elapsed{0};
  std::optional<std::chrono::seconds> quiet;
  bool details = false;
  std::optional<std::uint64_t> detailTop;  // as `detailRowFrom` takes it
  const outputLines& lines;
  std::uint64_t linesGone = 0;
};
struct workActions {
  std::function<void()> toggleDetails, cancel;
};
void workScreen(drawing& d, drawList& dst, const workView& v, const workActions& on);

// --- done and fail screens ---

// Where the done screen's Play buttons go. Up to four stack in one column below each other;
// more take two narrower columns, and past four rows the rows scroll inside the band by whole
// rows, so that no button is ever cut or reaches the footer.
struct playGrid {
  size_t columns = 1;
  size_t rows = 0;       // rows in all
  size_t rowsShown = 0;  // rows in view at once
  double buttonW = 420;
  // The left edge of column `c`.
  double x(size_t c) const { return 36 + (buttonW + playGap) * static_cast<double>(c); }
  static constexpr double playGap = 14;
};
inline constexpr double playTop = 196, playStep = 72, playHeight = 58;
inline constexpr size_t playRowsShown = 4;
playGrid playGridFor(size_t buttons);
// The first row of `buttons` Play buttons in view, kept as a fraction (see `App::playScroll`):
// `scroll` held within the rows that can scroll.
double clampPlayScroll(double scroll, size_t buttons);

// The launchers in the order of their buttons: the main game's first (the one whose button
// reads "Play " and the game's title), the others in their own order.
std::vector<size_t> playOrder(const std::vector<std::string>& launchers, const std::string& title);

// "Rebuild" while the folder holds this revision's build (or none recorded), else
// "Update to this version".
std::string rebuildLabel(const std::string& built, const std::string& revision);

// What the done screen shows: the build folder, its Play files (as found, `title` naming the
// main game's), the revision the folder was built from and the one a build would fetch, and how
// far the Play buttons are scrolled.
struct doneView {
  const std::string& folder;
  const std::vector<std::string>& launchers;
  const std::string& title;
  const std::string& built;
  const std::string& revision;
  double playScroll = 0;
};
struct doneActions {
  std::function<void(const std::string& launcher)> play;
  std::function<void()> desktop, openFolder, rebuild;
};
void doneScreen(drawing& d, drawList& dst, const doneView& v, const doneActions& on);

// The fail screen's log panel top for a reason of `reasonLines` wrapped lines.
double panelTop(size_t reasonLines);

// The 12 newest lines that hold more than white space, oldest first, trailing blanks removed;
// views into `lines`, so a line of any length costs nothing to take.
inline constexpr size_t tailRows = 12;
std::vector<std::string_view> logTail(const outputLines& lines);

// What the fail screen shows: why the build stopped, the output's last lines, and whether a
// log was written to open.
struct failView {
  const std::string& reason;
  const outputLines& lines;
  bool hasLog = false;
};
struct failActions {
  std::function<void()> back, openLog, tryAgain;
};
void failScreen(drawing& d, drawList& dst, const failView& v, const failActions& on);

// --- screenshot mode ---

// Scene k is staged on tick 8k + 1 and saved on tick 8k + 7, so each screen settles first.
inline bool stagingTick(std::int64_t frame) {
  return frame % 8 == 1;
}
inline bool savingTick(std::int64_t frame) {
  return frame % 8 == 7;
}

// "screen-3.png"
std::string shotFile(int n);

// The file that stands in for a "files" entry of the manifest in the fake game folder: the
// first alternative with every "*" made "game" and every "?" made "x".
std::string sampleFileName(std::string_view filesEntry);

// The sample download of the screenshot mode: the first of two sources under way.
fetchFigures sampleFetch(const std::string& repo);

// Eight launchers of one game in `folder`, in byte order, the main game's among them but not
// first: "<game> (trellic).cmd" and "<game> (trellic).<target>.cmd".
std::vector<std::string> sampleLaunchers(const std::string& folder, const std::string& game);

// The sample build: its output, the step it is at, and the failure it ends with.
std::vector<std::string> sampleLines();
inline constexpr std::int64_t sampleStep = 4, sampleSteps = 11;
std::string sampleStepText();
std::string sampleReason();
std::vector<std::string> sampleFailLines();
inline constexpr std::chrono::seconds sampleElapsed{754};

}  // namespace trellic
