#pragma once
// Runs a program to its end for tests: its exit status and what it wrote.
#include <string>
#include <vector>

namespace testing_support {

struct ranProgram {
  int status = -1;  // exit code, or 128 + signal number
  std::string out;
  std::string err;
};

// Runs `argv` (argv[0] is the program path) with the test's environment plus `extraEnv`
// ("NAME=value" entries, later ones winning), standard input on /dev/null.
ranProgram runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
