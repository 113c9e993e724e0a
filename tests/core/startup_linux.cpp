// What the program's start-up loads: the network stack and the zip reader wait until a task
// needs them, so that the window's first frame does not wait for the thirty-odd libraries
// behind them.
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

TEST(Startup, TheNetworkStackAndTheZipReaderAreNotLoadedAtStart) {
  // The dynamic loader lists what it maps for the program and stops before running it.
  const auto run =
      testing_support::runProgram({TRELLIC_LAUNCHER_EXE}, {"LD_TRACE_LOADED_OBJECTS=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(run.out.find("libSDL2"), std::string::npos) << run.out;
  for (const char* lib : {"libcurl", "libzip", "libssl", "libcrypto", "libgnutls"}) {
    EXPECT_EQ(run.out.find(lib), std::string::npos) << lib << " is loaded at start:\n" << run.out;
  }
}

}  // namespace
