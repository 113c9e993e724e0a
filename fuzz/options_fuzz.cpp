// Any command line (words separated by NUL bytes): parsed, help or a clear error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  auto p = trellic::parseOptions(args, false);
  if (p.result == trellic::parsed::invalid && p.error.empty()) __builtin_trap();
  return 0;
}
