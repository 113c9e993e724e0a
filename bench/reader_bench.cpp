// What a listening screen reader costs a frame that changed: the tree made from the frame's
// commands and targets, on the busiest screens (the work screen with its output pane open, the
// picker full of projects, the choose screen with every target), at warm caches. An idle window
// makes no tree at all, and without an accessibility bus none is ever made (see
// bench/idle_wakeups.sh, which counts the wake-ups of an idle window).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <string>

#include "a11y/tree.h"
#include "app/app.h"
#include "base/embedded.h"

namespace {

using namespace trellic;

struct frame {
  App app;
  cairo_surface_t* surface = nullptr;

  explicit frame(screen s) {
    if (!loadFonts(app).ok()) std::abort();
    auto mf = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
    if (mf) app.m = *mf;
    const auto [w, h] = app.Layout(900, 580, 1);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    app.title = "Grelt — trellic installer v0.1.0";
    app.st.Root = "/home/someone/trellics";
    app.st.Picked = std::vector<std::string>{"pc"};
    app.msg = "Stopped. Build again to carry on: finished steps are kept.";
    app.step = 3;
    app.steps = 7;
    app.stepText = "Compiling the engine";
    app.start = std::chrono::system_clock::now();
    app.details = true;
    app.lines.clear();
    for (int i = 0; i < 200; ++i)
      app.lines.push_back("cc -O2 -c src/module" + std::to_string(i) + ".c -o build/module.o");
    std::vector<entry> games;
    for (int i = 0; i < 66; ++i)
      games.push_back({"owner/p" + std::to_string(i), "Project " + std::to_string(i), "PC"});
    if (s == scrPick) {
      app.games = games;
      app.isBuilt.assign(games.size(), false);
    }
    app.scr = s;
    app.Draw(surface);
  }
  ~frame() { cairo_surface_destroy(surface); }
  frame(const frame&) = delete;
  frame& operator=(const frame&) = delete;
};

void treeOfScreen(benchmark::State& state) {
  frame f(static_cast<screen>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(treeOf(f.app));
}
BENCHMARK(treeOfScreen)
    ->ArgName("screen")
    ->Arg(scrWork)
    ->Arg(scrPick)
    ->Arg(scrChoose)
    ->Unit(benchmark::kMicrosecond);

// The frame itself, for scale: a Draw of the same screen that paints nothing new.
void drawOfScreen(benchmark::State& state) {
  frame f(static_cast<screen>(state.range(0)));
  for (auto _ : state) f.app.Draw(f.surface);
}
BENCHMARK(drawOfScreen)
    ->ArgName("screen")
    ->Arg(scrWork)
    ->Arg(scrPick)
    ->Arg(scrChoose)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
