// The output path of a build: each 4096-byte chunk of the setup's terminal output is cleaned
// and passed to `out`, which writes the build log and splits the lines under the record's lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "build/output.h"
#include "core/app.h"

namespace {

// Coloured 80-column lines as a setup prints them, every tenth a progress line.
std::string colouredOutput(std::size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) {
    if (i % 10 == 0) {
      s += "\x1b[1;32m[" + std::to_string(i / 10 % 11 + 1) + "/11]\x1b[0m Building step " +
           std::to_string(i) + "\r\n";
      continue;
    }
    std::string body = "\x1b[36mcompiling\x1b[0m src/module_" + std::to_string(i) + ".c ";
    body.resize(76, '.');
    s += body + " \x1b[32mok\x1b[0m\r\n";
  }
  return s;
}

void BM_Out(benchmark::State& st) {
  const std::string data = colouredOutput(8 << 20);
  auto path = std::filesystem::temp_directory_path() / "trellic-output-bench.log";
  auto log = trellic::createLog(path.string());
  trellic::App app;
  app.lines = {""};
  std::size_t at = 0, bytes = 0;
  double heldNs = 0;
  std::int64_t chunks = 0;
  for (auto _ : st) {
    if (at + 4096 > data.size()) at = 0;
    std::string_view chunk(data.data() + at, 4096);
    at += 4096;
    app.out(chunk, log ? log->get() : nullptr);
    bytes += chunk.size();
    ++chunks;
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  (void)heldNs;
  std::filesystem::remove(path);
}
BENCHMARK(BM_Out);

}  // namespace

namespace {
// Only the part of `out` that runs under the lock.
void BM_OutUnderLock(benchmark::State& st) {
  const std::string data = colouredOutput(8 << 20);
  trellic::App app;
  app.lines = {""};
  std::size_t at = 0;
  for (auto _ : st) {
    if (at + 4096 > data.size()) at = 0;
    app.out(std::string_view(data.data() + at, 4096), nullptr);
    at += 4096;
  }
  st.SetBytesProcessed(st.iterations() * 4096);
}
BENCHMARK(BM_OutUnderLock)->UseRealTime();
}  // namespace
