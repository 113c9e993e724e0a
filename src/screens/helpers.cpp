#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "app/launchers.h"
#include "base/paths.h"
#include "base/units.h"
#include "base/utf8.h"
#include "screens/screens.h"

namespace trellic {

bool isGetLink(std::string_view get) {
  return get.size() >= 8 && get.substr(0, 8) == "https://";
}

irect choiceCard(size_t i) {
  const int x = 36 + 277 * static_cast<int>(i % 3);
  const int y = 180 + 64 * static_cast<int>(i / 3);
  return {x, y, x + 266, y + 56};
}

std::string selectLabel(size_t ticked, size_t total) {
  return ticked == total ? "Select none" : "Select all";
}

std::string buildLabel(size_t ticked) {
  return ticked > 0 ? fmt::format("Build {}", ticked) : "Build";
}

std::string stepLine(std::int64_t step, std::int64_t steps, const std::string& text) {
  if (steps > 0) return fmt::format("Step {} of {}:  {}", step, steps, text);
  return text;
}

std::string fetchLine(const fetchFigures& f) {
  std::string line = fmt::format("{} ({} of {})", f.repo, f.n, f.of);
  if (f.fileCount > 0) {
    return line + fmt::format(", unpacking {} of {} files", f.files, f.fileCount);
  }
  if (f.total > 0) {
    line += ", " + sizeOfText(f.got, f.total);
  } else if (f.got > 0) {
    line += ", " + sizeText(f.got);
  }
  if (f.quiet >= stallShown) return line + ", no data for " + spanText(f.quiet);
  // A byte now and then would otherwise show as a rate of its own.
  if (f.slow >= stallShown) return line + ", almost no data for " + spanText(f.slow);
  if (f.rate > 0) line += ", " + rateText(f.rate);
  return line;
}

std::string workStepLine(std::int64_t step, std::int64_t steps, const std::string& text,
                         const fetchFigures& f) {
  if (steps > 0 || f.of <= 0) return stepLine(step, steps, text);
  return text + ": " + fetchLine(f);
}

std::string elapsedLine(std::chrono::seconds elapsed, std::optional<std::chrono::seconds> quiet) {
  if (quiet && *quiet >= quietShown) {
    return fmt::format("{} so far. No output for {}; the step is still running.",
                       elapsedText(elapsed), elapsedText(*quiet));
  }
  return elapsedText(elapsed) + " so far. The first build is long; you can leave it running.";
}

double barFraction(std::int64_t step, std::int64_t steps) {
  if (steps <= 0) return 0.02;
  double f = static_cast<double>(step - 1) / static_cast<double>(steps);
  return std::clamp(f, 0.02, 1.0);
}

band sweep(double fill, std::int64_t frame) {
  const double w = std::min(fill, 60.0);
  const double phase = static_cast<double>(frame % 90) / 90.0;
  return {(fill - w) * phase, w};
}

std::string elapsedText(std::chrono::seconds d) {
  const std::int64_t total = std::max<std::int64_t>(d.count(), 0);
  const std::int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, s);
  if (m > 0) return fmt::format("{}m{}s", m, s);
  return fmt::format("{}s", s);
}

size_t firstDetailRow(size_t n) {
  return n > detailRows ? n - detailRows : 0;
}

size_t detailRowFrom(size_t n, std::uint64_t gone, std::optional<std::uint64_t> top) {
  const size_t newest = firstDetailRow(n);
  if (!top) return newest;
  // Lines dropped since the pane was scrolled take the rows they held with them.
  const std::uint64_t at = *top > gone ? *top - gone : 0;
  return static_cast<size_t>(std::min<std::uint64_t>(at, newest));
}

std::string rebuildLabel(const std::string& built, const std::string& revision) {
  return built.empty() || built == revision ? "Rebuild" : "Update to this version";
}

double panelTop(size_t reasonLines) {
  const double next = 160 + 24 * static_cast<double>(reasonLines);
  return std::max(next + 8, 220.0);
}

std::vector<std::string_view> logTail(const outputLines& lines) {
  std::vector<std::string_view> tail;
  for (auto it = lines.rbegin(); it != lines.rend() && tail.size() < tailRows; ++it) {
    std::string_view s = *it;
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (trimSpace(s).empty()) continue;
    tail.emplace_back(s);
  }
  std::reverse(tail.begin(), tail.end());
  return tail;
}

playGrid playGridFor(size_t buttons) {
  playGrid g;
  if (buttons > playRowsShown) {
    g.columns = 2;
    g.buttonW = (556 - playGrid::playGap) / 2;
  }
  g.rows = (buttons + g.columns - 1) / g.columns;
  g.rowsShown = std::min(g.rows, playRowsShown);
  return g;
}

std::vector<size_t> playOrder(const std::vector<std::string>& launchers, const std::string& title) {
  const std::string mainLabel = "Play " + title;
  const auto main = std::find_if(launchers.begin(), launchers.end(),
                                 [&](const std::string& p) { return playLabel(p) == mainLabel; });
  std::vector<size_t> order;
  if (main != launchers.end()) order.push_back(static_cast<size_t>(main - launchers.begin()));
  for (size_t i = 0; i < launchers.size(); ++i) {
    if (order.empty() || order.front() != i) order.push_back(i);
  }
  return order;
}

std::string shotFile(int n) {
  return fmt::format("screen-{}.png", n);
}

std::string sampleFileName(std::string_view filesEntry) {
  std::string_view first = filesEntry.substr(0, filesEntry.find('|'));
  std::string name;
  for (char c : first) {
    if (c == '*') {
      name += "game";
    } else if (c == '?') {
      name += 'x';
    } else {
      name += c;
    }
  }
  return name;
}

fetchFigures sampleFetch(const std::string& repo) {
  return {.repo = repo, .n = 1, .of = 2, .got = 12'400'000, .total = 31'000'000, .rate = 3'100'000};
}

std::vector<std::string> sampleLaunchers(const std::string& folder, const std::string& game) {
  std::vector<std::string> paths{joinPath(folder, game + " (trellic).cmd")};
  for (const char* target : {"3ds", "android", "browser", "psp", "switch", "vita", "wiiu"}) {
    paths.push_back(joinPath(folder, game + " (trellic)." + target + ".cmd"));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> sampleLines() {
  return {
      "[2/11] Copying your game into the build's game folder",
      "  It is already there (skipping).",
      "",
      "[3/11] Reading the game's main program",
      "  Already done (skipping).",
      "",
      "[4/11] " + sampleStepText(),
      "  Working on it; the progress shows below as it goes.",
  };
}

std::string sampleStepText() {
  return "Analysing the game's data (about 10 minutes the first time)";
}

std::string sampleReason() {
  return "The compiler tool kit did not install. Install the C++ build tools from your "
         "system's package manager or the maker's web page, then run the setup again.";
}

std::vector<std::string> sampleFailLines() {
  return {
      "",
      "[1/11] Checking the tools the pipeline needs",
      "  Python: py -3",
      "  The C++ compiler suite is not installed.",
      "  Install it now? [Y/n] y",
      "",
      "Setup stopped: " + sampleReason(),
  };
}

}  // namespace trellic
