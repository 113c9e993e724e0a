// The output path of a build: each 4096-byte chunk of the setup's terminal output is cleaned
// and passed to `out`, which writes the build log and splits the lines under the record's lock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "runner/output.h"
#include "term/cleaner.h"

namespace {

constexpr std::size_t chunkSize = 4096;

// Coloured 80-column lines as a setup prints them on a terminal, every tenth a progress line.
std::string colouredOutput(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) {
    if (i % 10 == 0) {
      std::string step = "\x1b[1;36m[" + std::to_string(i / 10 % 11 + 1) +
                         "/11]\x1b[0m Building part " + std::to_string(i / 10);
      s += step + "\r\n";
      continue;
    }
    std::string body = "\x1b[36mcompiling\x1b[0m src/module_" + std::to_string(i) + ".c ";
    body.resize(74, '.');
    s += body + " \x1b[32mok\x1b[0m\r\n";
  }
  return s;
}

const std::string& sample() {
  static const std::string s = colouredOutput(16 << 20);
  return s;
}

struct logOnDisk {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "trellic-output-bench.log";
  trellic::logFile f;
  logOnDisk() {
    auto made = trellic::createLog(path.string());
    if (made) f = std::move(*made);
  }
  ~logOnDisk() {
    f.reset();
    std::filesystem::remove(path);
  }
};

// The whole path per chunk, as the build task runs it: Clean, then out with a log.
void BM_CleanThenOut(benchmark::State& st) {
  const std::string& data = sample();
  logOnDisk log;
  trellic::App app;
  term::Cleaner cleaner;
  std::size_t at = 0;
  for (auto _ : st) {
    if (at + chunkSize > data.size()) at = 0;
    app.out(cleaner.Clean(std::string_view(data.data() + at, chunkSize)), log.f.get());
    at += chunkSize;
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(chunkSize));
}
BENCHMARK(BM_CleanThenOut)->UseRealTime();

// The part of `out` that holds the record's lock: the cleaned chunk split into lines, the
// progress read, the 5000-line bound kept. Without a log `out` does nothing else, so the time per
// iteration is the time `mu` is held per chunk, with `lines` at its bound throughout.
void BM_LockHeldPerChunk(benchmark::State& st) {
  const std::string& data = sample();
  term::Cleaner cleaner;
  std::vector<std::string> cleaned;
  for (std::size_t at = 0; at + chunkSize <= data.size(); at += chunkSize) {
    cleaned.emplace_back(cleaner.Clean(std::string_view(data.data() + at, chunkSize)));
  }
  trellic::App app;
  for (std::size_t i = 0; app.lines.size() < 5000; i = (i + 1) % cleaned.size()) {
    app.out(cleaned[i], nullptr);
  }
  std::size_t i = 0;
  for (auto _ : st) {
    app.out(cleaned[i], nullptr);
    i = (i + 1) % cleaned.size();
  }
  st.counters["lines"] = static_cast<double>(app.lines.size());
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(chunkSize));
}
BENCHMARK(BM_LockHeldPerChunk)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One line per call, as a setup that flushes every line is read: the time `mu` is held for it,
// with `lines` at its bound, so that each call drops the oldest line.
void BM_LockHeldPerLine(benchmark::State& st) {
  trellic::App app;
  const std::string line =
      "compiling src/module_42.c ........................................ ok\n";
  while (app.lines.size() < 5000) app.out(line, nullptr);
  for (auto _ : st) app.out(line, nullptr);
  st.counters["lines"] = static_cast<double>(app.lines.size());
}
BENCHMARK(BM_LockHeldPerLine)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Hostile output: lines far longer than a screen shows (250 kB each), and cursor-forward
// sequences that each become 250 blanks with a line end after every 2000. `out` keeps each
// line's beginning and skips the rest; the log takes every byte. Bytes per second count the
// setup's bytes, before the cleaning.
std::string longLines(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += std::string(250000, 'w') + "\r\n";
  return s;
}

std::string cursorForward(std::size_t bytes) {
  std::string s;
  for (int i = 1; s.size() < bytes; ++i) s += i % 2000 == 0 ? "\r\n" : "\x1b[250C";
  return s;
}

void cleanThenOut(benchmark::State& st, const std::string& data) {
  logOnDisk log;
  trellic::App app;
  term::Cleaner cleaner;
  std::size_t at = 0;
  for (auto _ : st) {
    if (at + chunkSize > data.size()) at = 0;
    app.out(cleaner.Clean(std::string_view(data.data() + at, chunkSize)), log.f.get());
    at += chunkSize;
  }
  st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(chunkSize));
}

void BM_CleanThenOutLongLines(benchmark::State& st) {
  static const std::string data = longLines(16 << 20);
  cleanThenOut(st, data);
}
BENCHMARK(BM_CleanThenOutLongLines)->UseRealTime();

void BM_CleanThenOutCursorForward(benchmark::State& st) {
  static const std::string data = cursorForward(12 << 20);
  cleanThenOut(st, data);
}
BENCHMARK(BM_CleanThenOutCursorForward)->UseRealTime();

}  // namespace
