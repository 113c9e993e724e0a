// The Cleaner on the kind of output a pseudo console sends, fed as the build runner reads it.
// Run: ./build/bench/term_bench   (reports the median of five repetitions)
#include <benchmark/benchmark.h>

#include <string>

#include "console_output.h"
#include "term/cleaner.h"

namespace {

void cleanInChunks(benchmark::State& state, const std::string& input) {
  std::size_t out = 0;
  for (auto _ : state) {
    term::Cleaner c;
    for (std::size_t at = 0; at < input.size(); at += bench::chunkSize) {
      out += c.Clean(std::string_view(input).substr(at, bench::chunkSize)).size();
    }
    out += c.Flush().size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_CleanConsoleOutput(benchmark::State& state) {
  static const std::string input = bench::consoleOutput();
  cleanInChunks(state, input);
}

void BM_CleanPlainText(benchmark::State& state) {
  static const std::string input = bench::plainText();
  cleanInChunks(state, input);
}

BENCHMARK(BM_CleanConsoleOutput)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CleanPlainText)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
