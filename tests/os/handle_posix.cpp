// The owner of a file descriptor, and whole writes through one.
#include "os/handle_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include "os/error.h"

namespace {

// F_GETFD only reads the descriptor's flags, and it fails with -1 when the number isn't open.
bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Fd, ClosesWhatItOwnsOnceAndOnlyThat) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    os::Fd a(fds[0]);
    // The move leaves a without a descriptor, so b alone closes it at the end of the block.
    os::Fd b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), fds[0]);
    EXPECT_TRUE(isOpen(fds[0]));
  }
  EXPECT_FALSE(isOpen(fds[0]));

  const int kept = [&] {
    os::Fd c(fds[1]);
    // release gives up ownership, so c's destructor leaves the descriptor open and d can take it
    // over.
    return c.release();
  }();
  EXPECT_TRUE(isOpen(kept));
  os::Fd d(kept);
  d.reset();
  EXPECT_FALSE(isOpen(kept));
}

TEST(WriteAll, WritesEverythingOrNamesThePath) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  os::Fd readEnd(fds[0]), writeEnd(fds[1]);
  const std::string data(40000, 'x');  // more than a pipe takes at once on some systems
  std::string got;
  // An empty pipe then gives -1 at once and the reader tries again; the write end still blocks
  // when the pipe is full.
  ASSERT_EQ(::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK), 0);
  std::thread reader([&] {
    char buf[4096];
    while (got.size() < data.size()) {
      const ssize_t n = ::read(readEnd.get(), buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
  });
  EXPECT_TRUE(os::writeAll(writeEnd.get(), data, "pipe").ok());
  // got is shared without a lock, so it may be read here only after the join.
  reader.join();
  EXPECT_EQ(got, data);

  writeEnd.reset();
  // The read end is open but not for writing, so the write fails with EBADF.
  const auto st = os::writeAll(readEnd.get(), "x", "/some/file");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text(), "write /some/file: " + os::errorText(EBADF));
}

}  // namespace
