#pragma once
// The two inputs the Cleaner is measured on: what a pseudo console sends while a build redraws
// its screen, and plain text with line feeds.
#include <cstddef>
#include <random>
#include <string>

namespace bench {

inline constexpr std::size_t inputSize = 64u << 20;
inline constexpr std::size_t chunkSize = 4096;

// A screen being redrawn: colours, cursor moves and positions, erasures, window titles,
// text with blanks sent as cursor moves, and CR LF line ends.
inline std::string consoleOutput() {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> num(1, 250);
  const std::string words[] = {
      "Compiling", "src/engine/render.c", "warning:", "[12/40]", "Linking", "objects",
      "done",      "\xe2\x9c\x93",        "0.53s"};
  std::string s;
  s.reserve(inputSize + 512);
  int row = 1;
  while (s.size() < inputSize) {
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
  s.resize(inputSize);
  return s;
}

inline std::string plainText() {
  const std::string line = "[3/11] Building the engine: compiling source files, 42 of 380 done\n";
  std::string s;
  s.reserve(inputSize + line.size());
  while (s.size() < inputSize) s += line;
  s.resize(inputSize);
  return s;
}

}  // namespace bench
