// The cost of one whole Draw of each screen, header included, at scale 1 and 2. The screens
// repaint everything every frame, so this is the launcher's steady drawing cost.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/app.h"
#include "core/paths.h"

using namespace trellic;
namespace fs = std::filesystem;

namespace {

// A game folder that the start screen finds, in a folder of its own under the temporary one.
const std::string& gameFolder() {
  // The lambda runs on the first call only, so each later call returns the same path without
  // touching the disk. The process id in the name keeps benchmarks running at the same time in
  // separate folders.
  static const std::string dir = [] {
    fs::path p = fs::temp_directory_path() / ("screens-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    std::ofstream(p / "GRELT.EXE").put('\0');
    return pathText(p);
  }();
  return dir;
}

manifest sampleManifest() {
  manifest m;
  m.Title = "Grelt";
  m.Repo = "plenwick/grelt-trellic";
  m.Game.Name = "Grelt";
  // This must name the file that gameFolder() creates, or the staged folder would not match the
  // manifest.
  m.Game.Files = {"GRELT.EXE"};
  m.Game.Get = "https://shop.example/grelt";
  m.Note["default"] =
      "You need your own copy of Grelt: the launcher looks for the folder that holds GRELT.EXE, "
      "or you choose it yourself. The build takes a minute or two. The setup needs git, python3, "
      "cmake and a C compiler from your package manager.";
  // The ids run from t0 to t6; staged() picks t0, t3 and t5 out of them, so picked and unpicked
  // targets are both present.
  for (int i = 0; i < 7; ++i) {
    const std::string n = std::to_string(i);
    m.Choices.push_back({"t" + n, "Target number " + n, "A remark about target " + n});
  }
  return m;
}

// The record staged for one screen, as a long build would leave it.
std::unique_ptr<App> staged(screen s, bool gameFound) {
  auto app = std::make_unique<App>();
  // A failed font load ends the whole run, so no figures are reported for screens drawn without
  // their fonts.
  if (!loadFonts(*app).ok()) std::abort();
  app->m = sampleManifest();
  app->accent = rgb(0xAA0000);
  app->st.Root = "/home/someone/trellic";
  app->st.Game = gameFound ? gameFolder() : "";
  app->found = "Found in your Steam library";
  app->st.Picked = std::vector<std::string>{"t0", "t3", "t5"};
  app->scr = s;
  app->details = true;
  app->step = 4;
  app->steps = 11;
  app->stepText = "Analysing the game's data (about 10 minutes the first time)";
  // 754 seconds back is 12 minutes 34 seconds before staging.
  app->start = std::chrono::system_clock::now() - std::chrono::seconds(754);
  // Cleared first so that the list holds exactly the 5000 entries added below, whatever a new App
  // starts with.
  app->lines.clear();
  for (int i = 0; i < 5000; ++i) {
    // The step number cycles from 1 to 11 to agree with steps: i = 10 gives [11/11] and i = 11
    // gives [1/11] again. The entries go straight into the list, so step stays at the 4 set above.
    app->lines.push_back("[" + std::to_string(i % 11 + 1) +
                         "/11] compiling src/some/rather/long/path/unit_" + std::to_string(i) +
                         ".cpp with every warning switched on and a few more words to shorten");
  }
  app->launchers = {"/home/someone/trellic/grelt-trellic/Grelt (trellic).cmd",
                    "/home/someone/trellic/grelt-trellic/Grelt Widescreen (trellic).cmd"};
  app->reason =
      "The compiler tool kit did not install. Install the C++ build tools from your system's "
      "package manager or the maker's web page, then run the setup again. The setup printed "
      "more about it in the log, which the button below opens, and in the lines that follow.";
  app->logPath = "/home/someone/trellic/logs/build.log";
  return app;
}

// Staging, layout, surface creation and one first Draw all happen before the loop, so their cost
// stays out of the result. The scale k comes from the Arg values given at registration.
void drawScreen(benchmark::State& state, screen s, bool gameFound) {
  const double k = static_cast<double>(state.range(0));
  auto app = staged(s, gameFound);
  // The surface takes the size that Layout returns for this scale, so Layout has to run before the
  // surface is made.
  auto [w, h] = app->Layout(900, 580, k);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  app->Draw(surface);  // the faces are made once, as in the first frame of a run
  for (auto _ : state) {
    app->Draw(surface);
    // Advancing the frame gives each Draw a new frame number instead of repeating the same one.
    ++app->frame;
  }
  // A cairo surface is a plain C handle that nothing else here releases.
  cairo_surface_destroy(surface);
}

void startFound(benchmark::State& st) { drawScreen(st, scrStart, true); }
// Differs from startFound only in the game folder staged() sets.
void startNotFound(benchmark::State& st) { drawScreen(st, scrStart, false); }
void chooseSeven(benchmark::State& st) { drawScreen(st, scrChoose, true); }
void workWithDetails(benchmark::State& st) { drawScreen(st, scrWork, true); }
void done(benchmark::State& st) { drawScreen(st, scrDone, true); }
void failLongReason(benchmark::State& st) { drawScreen(st, scrFail, true); }

}  // namespace

// Each Arg is a separate run that reaches drawScreen as state.range(0), here scale 1 and then 2.
BENCHMARK(startFound)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(startNotFound)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(chooseSeven)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(workWithDetails)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(done)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(failLongReason)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
