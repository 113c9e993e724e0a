// Draw with warm caches (faces made, runs shaped), at scale 1 and 2: a whole repaint of the
// header band over each screen, the header under a scene that leans on every part of the kit,
// a frame equal to the last (recorded and compared, not painted), and a tick of the work
// screen (only the moving sweep painted).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "base/embedded.h"

namespace {

using namespace trellic;

struct frame {
  explicit frame(double k) {
    if (!loadFonts(app).ok()) std::abort();
    auto mf = loadManifest(embeddedText(embedded_manifest, embedded_manifest_size));
    if (mf) app.m = *mf;
    const auto [w, h] = app.Layout(900, 580, k);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    app.in.px = 300 * k;
    app.in.py = 530 * k;
    app.st.Game = "/home/someone/Games/Grelt";
    app.st.Root = "/home/someone/trellics";
    app.found = "Found in your Steam library";
    app.msg = "Could not start it: exec: \"bash\": executable file not found in $PATH";
    app.newTag = "v0.2.0";
    app.step = 3;
    app.steps = 7;
    app.stepText = "Compiling the engine";
    app.launchers = {"/home/someone/trellics/grelt/build/Play Grelt.sh",
                     "/home/someone/trellics/grelt/build/Grelt Widescreen (trellic).sh"};
    // Each screen at its busiest: a full output (the pane and the tail measure only what they
    // show), the details pane open, a reason that wraps, seven choices with some ticked.
    app.lines.clear();
    for (int i = 0; i < 5000; ++i)
      app.lines.push_back("[" + std::to_string(i % 7 + 1) +
                          "/7] cc -O2 -Wall -Wextra -c "
                          "src/a/rather/long/path/to/module" +
                          std::to_string(i) + ".c -o build/objects/module" + std::to_string(i) +
                          ".o -Iinclude");
    app.details = true;
    app.reason =
        "The compiler tool kit did not install. Install the C++ build tools from your "
        "system's package manager or the maker's web page, then run the setup again. "
        "The log holds what the setup printed before it stopped.";
    app.logPath = "/home/someone/trellics/logs/build.log";
    for (size_t i = app.m.Choices.size(); i < 7; ++i) {
      const std::string n = std::to_string(i);
      app.m.Choices.push_back({"t" + n, "Target number " + n, "A remark about target " + n});
    }
    app.st.Picked = std::vector<std::string>{app.m.Choices[0].ID, "t3", "t5"};
  }
  ~frame() { cairo_surface_destroy(surface); }
  frame(const frame&) = delete;
  frame& operator=(const frame&) = delete;

  App app;
  cairo_surface_t* surface = nullptr;
};

void kitScene(App& app, drawList& dst) {
  app.card(dst, 130, 150, "YOUR GAME");
  app.dot(dst, 66, 180, good);
  app.text(dst, app.found, 80, 170, 15, 0, ink);
  double y = 200;
  for (const auto& l : app.wrap("The launcher fetches the sources, runs the setup script and keeps "
                                "a log of everything it prints, so a failed build can be read "
                                "again later.",
                                14, 0, 760)) {
    app.text(dst, l, 56, y, 14, 0, dim);
    y += 18;
  }
  app.text(dst, app.fit(app.st.Game + "/a rather long folder name/and one more", 13, 2, 300), 56,
           250, 13, 2, dim);
  for (int i = 0; i < 6; ++i) {
    app.round(dst, 36 + i * 140, 300, 128, 60, 10, panel);
    app.text(dst, app.fit("Choice number " + std::to_string(i), 15, 1, 110), 48 + i * 140, 312, 15,
             1, ink);
    app.text(dst, "a short note", 48 + i * 140, 334, 12, 0, dim);
  }
  app.round(dst, 36, 380, 828, 10, 100, panel);
  app.round(dst, 36, 380, 400, 10, 100, app.accent);
  for (int i = 0; i < 6; ++i) app.text(dst, app.lines[i], 36, 400 + i * 17, 12, 2, dim);
  app.button(dst, 36, 518, 160, 40, "Back", false, true, [] {});
  app.button(dst, 220, 518, 160, 40, "Choose folder", false, true, [] {});
  app.button(dst, 500, 518, 160, 40, "Open the folder", false, false, [] {});
  app.button(dst, 704, 510, 160, 54, "Build 2", true, true, [] {});
}

void BM_DrawScreen(benchmark::State& state) {
  frame f(static_cast<double>(state.range(0)));
  f.app.scr = static_cast<screen>(state.range(1));
  if (f.app.scr == scrPick) {
    auto games = decodeCatalog(embeddedText(embedded_catalog, embedded_catalog_size));
    if (games) {
      f.app.isBuilt.assign(games->size(), false);
      f.app.games = std::move(*games);
    }
  }
  f.app.Draw(f.surface);  // warm the caches
  for (auto _ : state) {
    f.app.repaintAll = true;
    f.app.Draw(f.surface);
    cairo_surface_flush(f.surface);
  }
}

void BM_DrawUnchanged(benchmark::State& state) {
  frame f(static_cast<double>(state.range(0)));
  f.app.scr = static_cast<screen>(state.range(1));
  f.app.Draw(f.surface);
  for (auto _ : state) f.app.Draw(f.surface);
  if (!f.app.damage.empty()) state.SkipWithError("an unchanged frame was painted");
}

void BM_WorkScreenTick(benchmark::State& state) {
  frame f(static_cast<double>(state.range(0)));
  f.app.scr = scrWork;
  f.app.details = false;
  f.app.Draw(f.surface);
  for (auto _ : state) {
    ++f.app.frame;
    f.app.Draw(f.surface);
    cairo_surface_flush(f.surface);
  }
}

void BM_DrawKitScene(benchmark::State& state) {
  frame f(static_cast<double>(state.range(0)));
  auto drawAll = [&] {
    drawList scene;
    f.app.record(scene);
    kitScene(f.app, scene);
    f.app.paint(f.surface, scene);
    cairo_surface_flush(f.surface);
  };
  drawAll();
  for (auto _ : state) drawAll();
}

// The fail screen after a setup printed one huge line: its cost must not grow with the line
// (the log tail shortens it on every frame). The argument is the line's length in bytes.
void BM_DrawFailWithAHugeLine(benchmark::State& state) {
  frame f(1);
  f.app.scr = scrFail;
  f.app.lines.back() = std::string(static_cast<std::size_t>(state.range(0)), 'x');
  f.app.lines.push_back("");
  f.app.Draw(f.surface);
  for (auto _ : state) {
    f.app.Draw(f.surface);
    cairo_surface_flush(f.surface);
  }
}

// Shaping a line that no frame shaped before, in the monospace font of the paths: one the
// embedded font shows whole, and one whose CJK letters and symbol come from the system's fonts
// (found and opened once, before the timing).
void BM_ShapeFreshPath(benchmark::State& state) {
  frame f(1);
  const std::string base =
      state.range(0) ? "/home/J\u00f6rg \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c/game \u2713/"
                     : "/home/Joerg Omega Nihon/game ok/";
  f.app.width(base, 14, 2);
  std::int64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f.app.width(base + std::to_string(n++), 14, 2));
}

void screens(benchmark::internal::Benchmark* b) {
  b->ArgNames({"k", "screen"});
  for (int k : {1, 2})
    for (int scr = scrStart; scr <= scrPick; ++scr) b->Args({k, scr});
}

BENCHMARK(BM_DrawScreen)
    ->Apply(screens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawUnchanged)
    ->Apply(screens)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WorkScreenTick)
    ->ArgName("k")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DrawFailWithAHugeLine)
    ->ArgName("bytes")
    ->Arg(1 << 10)
    ->Arg(50 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ShapeFreshPath)
    ->ArgName("system_fonts")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawKitScene)
    ->ArgName("k")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
