#pragma once
// Runs a program to its end for tests: its exit status and what it wrote.
#include <functional>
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

// Runs `work` in a forked child that ends with _exit, and gives what it returned with the child's
// exit status. For work whose libraries keep allocations nobody frees (SDL's start-up on X11
// leaves some of the D-Bus library's), which a leak checker would otherwise lay at the test's door.
ranProgram runInChild(const std::function<std::string()>& work);

}  // namespace testing_support
