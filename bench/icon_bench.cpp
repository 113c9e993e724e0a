// What the window's icon costs at start-up: decoding the built-in pictures that go onto the
// window, one by one and the whole set that an X11 window carries (16 to 128 pixels).
#include <benchmark/benchmark.h>

#include "base/icon.h"
#include "host/icon.h"

namespace {

void BM_IconDecode(benchmark::State& s) {
  const int size = static_cast<int>(s.range(0));
  for (const trellic::iconPicture& p : trellic::iconPictures()) {
    if (p.size != size) continue;
    for (auto _ : s) benchmark::DoNotOptimize(trellic::iconPixels(p.png, p.size));
    return;
  }
  s.SkipWithError("no picture of that size");
}
BENCHMARK(BM_IconDecode)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_IconWindowSet(benchmark::State& s) {
  for (auto _ : s) {
    for (const trellic::iconPicture& p : trellic::iconPictures()) {
      if (p.size <= 128) benchmark::DoNotOptimize(trellic::iconPixels(p.png, p.size));
    }
  }
}
BENCHMARK(BM_IconWindowSet)->Unit(benchmark::kMicrosecond);

}  // namespace
