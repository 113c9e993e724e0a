// Unpacking speed beside bsdtar (libarchive) and Info-ZIP's `unzip -qo` on the same archives in
// the same run: a source tree as a code host serves it (9,000 files, about 30 MB packed), one
// archive of 20,000 small files and one holding a single 200 MB file. The benchmark's own time
// covers all three unpackers; the counters give each one's mean and the ratios (ours / theirs).
// bsdtar drops the top folder as ours does (--strip-components 1).
//
// The archives are made on first use in $TRELLIC_BENCH_DIR (kept, so later runs reuse them) or
// in a temporary folder. bench/unzip_bench.sh runs this program and also measures the peak
// memory of each unpacker.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "fetch/fetch.h"

namespace fs = std::filesystem;

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

void removeScratch();

fs::path benchDir() {
  static const fs::path dir = [] {
    if (const char* d = std::getenv("TRELLIC_BENCH_DIR"); d && *d) {
      fs::create_directories(d);
      return fs::path(d);
    }
    std::string tmpl = (fs::temp_directory_path() / "trellic-unzip-bench-XXXXXX").string();
    check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    std::atexit(removeScratch);
    return fs::path(tmpl);
  }();
  return dir;
}

void removeScratch() {
  std::error_code ec;
  fs::remove_all(benchDir(), ec);
}

// Text that compresses about as well as source code does.
class textMaker {
 public:
  explicit textMaker(std::uint64_t seed) : s_(seed | 1) {}
  void fill(std::string& out, size_t n) {
    static const char* words[] = {
        "int ",         "return ", "if (", ") {\n", "}\n",   "const ", "auto ", "for (",
        "; ",           "x",       "y",    "count", "value", " = ",    " + ",   "// note\n",
        "std::string ", "0",       "1",    "(",     ")",     "\n    "};
    out.clear();
    while (out.size() < n) out += words[next() % (sizeof words / sizeof *words)];
    out.resize(n);
  }
  std::uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }

 private:
  std::uint64_t s_;
};

struct discard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using writer = std::unique_ptr<zip_t, discard>;

// Writes the archive; zip_close frees the handle only when it succeeds.
void finish(writer& z, const fs::path& part) {
  check(zip_close(z.get()) == 0, "write " + part.string());
  z.release();
}

void setUnixMode(zip_t* z, zip_int64_t i, unsigned mode) {
  check(zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(mode) << 16) == 0,
        "set mode");
}

void makeSmallArchive(const fs::path& path) {
  fs::path part = path.string() + ".part";
  int err = 0;
  writer w(zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  check(w != nullptr, "create " + part.string());
  zip_t* z = w.get();
  textMaker text(42);
  std::string data;
  setUnixMode(z, zip_dir_add(z, "proj-main/", 0), S_IFDIR | 0755);
  for (int d = 0; d < 200; ++d) {
    std::string dir = "proj-main/dir" + std::to_string(d) + "/";
    setUnixMode(z, zip_dir_add(z, dir.c_str(), 0), S_IFDIR | 0755);
    for (int f = 0; f < 100; ++f) {
      text.fill(data, 200 + text.next() % 3800);
      // libzip reads the data only when the archive is written; each source owns a copy.
      void* copy = std::malloc(data.size());
      std::copy(data.begin(), data.end(), static_cast<char*>(copy));
      zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
      check(src != nullptr, "source");
      std::string name = dir + "file" + std::to_string(f) + (f % 10 == 0 ? ".sh" : ".c");
      zip_int64_t i = zip_file_add(z, name.c_str(), src, 0);
      check(i >= 0, "add " + name);
      setUnixMode(z, i, S_IFREG | (f % 10 == 0 ? 0755 : 0644));
    }
  }
  finish(w, part);
  fs::rename(part, path);
}

void makeBigArchive(const fs::path& path) {
  fs::path raw = path.string() + ".raw";
  {
    std::ofstream out(raw, std::ios::binary | std::ios::trunc);
    textMaker text(7);
    std::string chunk;
    const size_t total = 200u << 20, step = 1u << 20;
    for (size_t done = 0; done < total; done += step) {
      text.fill(chunk, step);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    check(out.good(), "write " + raw.string());
  }
  fs::path part = path.string() + ".part";
  int err = 0;
  writer w(zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  check(w != nullptr, "create " + part.string());
  zip_t* z = w.get();
  zip_source_t* src = zip_source_file(z, raw.c_str(), 0, -1);
  check(src != nullptr, "source");
  zip_int64_t i = zip_file_add(z, "proj-main/assets/big.bin", src, 0);
  check(i >= 0, "add");
  setUnixMode(z, i, S_IFREG | 0644);
  finish(w, part);
  fs::remove(raw);
  fs::rename(part, path);
}

// Source code: common words and the identifiers of one file, which repeat within it, so that
// it packs about three to one, as a source tree does.
void fillSource(textMaker& text, std::string& out, size_t n) {
  static const char* words[] = {
      "int ", "return ", "if (",    ") {\n",  "}\n",    "const ", "auto ", "for (",
      "; ",   " = ",     "// ",     "\n    ", "std::",  "(",      ")",     ", ",
      "->",   "::",      "struct ", "void ",  "while ", "0",      "1",     "\n"};
  std::vector<std::string> names(40);
  for (auto& name : names) {
    name.clear();
    const size_t len = 3 + text.next() % 10;
    for (size_t i = 0; i < len; ++i) name += static_cast<char>('a' + text.next() % 26);
  }
  out.clear();
  while (out.size() < n) {
    const std::uint64_t r = text.next();
    if (r % 3 == 0) {
      out += names[(r >> 8) % names.size()];
    } else {
      out += words[(r >> 8) % (sizeof words / sizeof *words)];
    }
  }
  out.resize(n);
}

// A source tree as a code host serves it: 9,000 files in 600 folders up to four deep, most of a
// few kilobytes, a few hundred kilobytes; about 90 MB unpacked, 30 MB packed.
void makeSourceArchive(const fs::path& path) {
  fs::path part = path.string() + ".part";
  int err = 0;
  writer w(zip_open(part.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  check(w != nullptr, "create " + part.string());
  zip_t* z = w.get();
  textMaker text(2024);
  std::string data;
  setUnixMode(z, zip_dir_add(z, "proj-main/", 0), S_IFDIR | 0755);
  std::vector<std::string> dirs;
  for (int d = 0; d < 600; ++d) {
    // Each folder sits in one made before it, or at the top.
    std::string parent = d < 20 ? "proj-main/" : dirs[text.next() % dirs.size()];
    if (std::count(parent.begin(), parent.end(), '/') > 4) parent = "proj-main/";
    dirs.push_back(parent + "d" + std::to_string(d) + "/");
    setUnixMode(z, zip_dir_add(z, dirs.back().c_str(), 0), S_IFDIR | 0755);
  }
  for (int f = 0; f < 9000; ++f) {
    const std::uint64_t r = text.next() % 1000;
    const size_t size = r < 700   ? 200 + text.next() % 5800
                        : r < 950 ? 6000 + text.next() % 18000
                        : r < 997 ? 24000 + text.next() % 72000
                                  : 96000 + text.next() % 416000;
    fillSource(text, data, size);
    void* copy = std::malloc(data.size());
    std::copy(data.begin(), data.end(), static_cast<char*>(copy));
    zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
    check(src != nullptr, "source");
    const bool script = f % 50 == 0;
    std::string name =
        dirs[text.next() % dirs.size()] + "f" + std::to_string(f) + (script ? ".sh" : ".cpp");
    zip_int64_t i = zip_file_add(z, name.c_str(), src, 0);
    check(i >= 0, "add " + name);
    setUnixMode(z, i, S_IFREG | (script ? 0755 : 0644));
  }
  finish(w, part);
  fs::rename(part, path);
}

fs::path archive(const std::string& which) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  fs::path p = benchDir() / (which + ".zip");
  if (!fs::exists(p)) {
    if (which == "source") {
      makeSourceArchive(p);
    } else if (which == "small") {
      makeSmallArchive(p);
    } else {
      makeBigArchive(p);
    }
  }
  return p;
}

enum class unpacker { ours, bsdtar, infoZip };

void runTool(const char* what, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  check(WIFEXITED(status) && WEXITSTATUS(status) == 0, std::string(what) + " failed");
}

// One unpack into a fresh folder, timed alone; the folder's removal and the flush of the
// previous round's writes are not charged to it.
double timedUnpack(const fs::path& zipPath, const fs::path& dest, unpacker who) {
  fs::remove_all(dest);
  fs::create_directories(dest);
  sync();
  auto start = std::chrono::steady_clock::now();
  switch (who) {
    case unpacker::ours:
      if (auto st = trellic::unzip(zipPath.string(), dest.string()); !st) {
        throw std::runtime_error(st.error().text());
      }
      break;
    case unpacker::bsdtar:
      runTool("bsdtar",
              {"bsdtar", "--strip-components", "1", "-xf", zipPath.string(), "-C", dest.string()});
      break;
    case unpacker::infoZip:
      runTool("unzip -qo", {"unzip", "-qo", zipPath.string(), "-d", dest.string()});
      break;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The three unpackers in every round, each round starting with the next one, so that a change
// in the machine's load weighs on all alike. Reports each one's mean time and the ratios.
void compare(benchmark::State& state, const std::string& which) {
  fs::path zipPath = archive(which);
  fs::path dest = benchDir() / ("out-" + which);
  const unpacker all[] = {unpacker::ours, unpacker::bsdtar, unpacker::infoZip};
  double total[3] = {0, 0, 0};
  int first = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      const int who = (first + k) % 3;
      total[who] += timedUnpack(zipPath, dest, all[who]);
    }
    first = (first + 1) % 3;
  }
  fs::remove_all(dest);
  auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = total[0] / n;
  state.counters["bsdtar_ms"] = total[1] / n;
  state.counters["infozip_ms"] = total[2] / n;
  state.counters["vs_bsdtar"] = total[0] / total[1];
  state.counters["vs_infozip"] = total[0] / total[2];
}

void BM_sourceTree(benchmark::State& s) {
  compare(s, "source");
}
void BM_smallFiles(benchmark::State& s) {
  compare(s, "small");
}
void BM_bigFile(benchmark::State& s) {
  compare(s, "big");
}

// Ours alone, for measuring the unpacker's peak memory from outside (bench/unzip_bench.sh).
void BM_bigFileOursOnly(benchmark::State& state) {
  fs::path zipPath = archive("big");
  fs::path dest = benchDir() / "out-big-ours";
  for (auto _ : state) timedUnpack(zipPath, dest, unpacker::ours);
  fs::remove_all(dest);
}

BENCHMARK(BM_sourceTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_smallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_bigFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
// Ours alone on the source tree, for profiling.
void BM_sourceTreeOursOnly(benchmark::State& state) {
  fs::path zipPath = archive("source");
  fs::path dest = benchDir() / "out-source-ours";
  for (auto _ : state) timedUnpack(zipPath, dest, unpacker::ours);
  fs::remove_all(dest);
}

BENCHMARK(BM_sourceTreeOursOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_bigFileOursOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
