// The Cleaner on the kind of output a pseudo console sends, fed as the build runner reads it.
// Run: ./build/bench/term_bench   (reports the median of five repetitions)
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "term/cleaner.h"

namespace {

constexpr std::size_t kTotal = 64u << 20;
constexpr std::size_t kChunk = 4096;

// A screen being redrawn: colours, cursor moves and positions, erasures, window titles,
// text with blanks sent as cursor moves, and CR LF line ends.
std::string consoleOutput() {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> num(1, 250);
  const std::string words[] = {
      "Compiling", "src/engine/render.c", "warning:", "[12/40]", "Linking", "objects",
      "done",      "\xe2\x9c\x93",        "0.53s"};
  std::string s;
  s.reserve(kTotal + 512);
  int row = 1;
  while (s.size() < kTotal) {
    switch (pick(rng)) {
      case 0:
        s += "\x1b[?25l\x1b[" + std::to_string(row) + ";1H";
        break;
      case 1:
        s += "\x1b[38;5;" + std::to_string(num(rng)) + "m";
        break;
      case 2:
        s += "\x1b[" + std::to_string(num(rng) % 8 + 1) + "C";
        break;
      case 3:
        s += "\x1b[K\x1b[m";
        break;
      case 4:
        s += "\x1b]0;setup: " + words[pick(rng) % 9] + "\x07";
        break;
      case 5:
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(num(rng) % 80 + 2) + "H";
        break;
      case 6:
        s += "\r\n\x1b[?25h";
        row = row % 50 + 1;
        break;
      default:
        s += words[pick(rng) % 9] + " " + words[pick(rng) % 9];
        break;
    }
  }
  s.resize(kTotal);
  return s;
}

std::string plainText() {
  const std::string line = "[3/11] Building the engine: compiling source files, 42 of 380 done\n";
  std::string s;
  s.reserve(kTotal + line.size());
  while (s.size() < kTotal) s += line;
  s.resize(kTotal);
  return s;
}

void cleanInChunks(benchmark::State& state, const std::string& input) {
  std::size_t out = 0;
  for (auto _ : state) {
    term::Cleaner c;
    for (std::size_t at = 0; at < input.size(); at += kChunk) {
      out += c.Clean(std::string_view(input).substr(at, kChunk)).size();
    }
    out += c.Flush().size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_CleanConsoleOutput(benchmark::State& state) {
  static const std::string input = consoleOutput();
  cleanInChunks(state, input);
}

void BM_CleanPlainText(benchmark::State& state) {
  static const std::string input = plainText();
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
