// The picker's cost per frame with the embedded catalog, and the cost of entering it (one
// saved state read per project).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"

namespace {

// Keep the benchmark away from the user's own state files.
const bool sandboxed = [] {
  std::string dir = (std::filesystem::temp_directory_path() / "trellic-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return false;
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  return true;
}();

std::unique_ptr<trellic::App> pickerApp(double k) {
  auto made = trellic::newApp(true);
  if (!made) return nullptr;
  auto app = std::move(*made);
  app->k = k;
  return app;
}

void BM_PickerFrame(benchmark::State& s) {
  const double k = static_cast<double>(s.range(0)) / 2;
  auto app = pickerApp(k);
  if (!sandboxed || !app) {
    s.SkipWithError("no app");
    return;
  }
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(900 * k),
                                                    static_cast<int>(580 * k));
  app->scroll = 60;
  app->Draw(dst);  // faces made once, as in a running window
  for (auto _ : s) {
    app->Draw(dst);
    app->Update();
  }
  cairo_surface_destroy(dst);
}
BENCHMARK(BM_PickerFrame)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ToPicker(benchmark::State& s) {
  auto app = pickerApp(1);
  if (!sandboxed || !app) {
    s.SkipWithError("no app");
    return;
  }
  // Every project built before: each entry reads and decodes a real file.
  for (const trellic::entry& e : *app->games) {
    trellic::manifest probe;
    probe.Repo = e.Repo;
    std::filesystem::path p = trellic::statePath(probe.name());
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << R"({"root":"/r","game":"/g","built":"v1","picked":null})";
  }
  for (auto _ : s) app->toPicker();
}
BENCHMARK(BM_ToPicker)->Unit(benchmark::kMicrosecond);

}  // namespace
