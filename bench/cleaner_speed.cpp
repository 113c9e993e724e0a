// The Cleaner's speed on a file, for bench/cleaner_vs_strip_ansi.sh, which runs a JavaScript
// cleaner on the same file.
//   cleaner_speed write DIR          writes DIR/console.bin and DIR/plain.bin
//   cleaner_speed time FILE ROUNDS   cleans FILE in 4 KiB chunks ROUNDS times; prints MB/s of
//                                    processor time, one line per round
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "console_output.h"
#include "term/cleaner.h"

namespace {

double processorSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool write(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

int time(const std::string& path, int rounds) {
  std::ifstream f(path, std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (input.empty()) {
    std::cerr << "cleaner_speed: cannot read " << path << "\n";
    return 1;
  }
  std::size_t out = 0;
  for (int i = 0; i < rounds; ++i) {
    const double start = processorSeconds();
    term::Cleaner c;
    for (std::size_t at = 0; at < input.size(); at += bench::chunkSize) {
      out += c.Clean(std::string_view(input).substr(at, bench::chunkSize)).size();
    }
    out += c.Flush().size();
    const double seconds = processorSeconds() - start;
    std::cout << static_cast<double>(input.size()) / seconds / 1e6 << "\n";
  }
  return out == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 3) {
    const std::string dir = argv[2];
    return write(dir + "/console.bin", bench::consoleOutput()) &&
                   write(dir + "/plain.bin", bench::plainText())
               ? 0
               : 1;
  }
  if (mode == "time" && argc == 4) return time(argv[2], std::stoi(argv[3]));
  std::cerr << "usage: cleaner_speed write DIR | cleaner_speed time FILE ROUNDS\n";
  return 2;
}
