#pragma once
// Runs a program to its end for tests, standard output captured.
#include <string>
#include <vector>

namespace testing_support {

struct ranChild {
  unsigned long code = 0;
  std::string out;
  bool started = false;
};

// Runs `commandLine` exactly as given (no quoting added) and waits for it.
ranChild runCommandLine(const std::wstring& commandLine);

// The helper program built beside the tests (trellic_test_helper.exe), full path.
std::wstring helperPath();

// Decodes the helper's hex lines back into text.
std::string unhex(const std::string& hex);

}  // namespace testing_support
