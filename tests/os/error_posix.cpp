// The POSIX wording of system errors.
#include <errno.h>
#include <gtest/gtest.h>

#include "os/error.h"

namespace {

TEST(ErrorText, ReadsAsTheShellSaysIt) {
  EXPECT_EQ(os::errorText(ENOENT), "no such file or directory");
  EXPECT_EQ(os::errorText(EACCES), "permission denied");
  errno = EBADF;
  EXPECT_EQ(os::lastError(), EBADF);
}

}  // namespace
