// Real children on a real pseudo terminal.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/sandbox.h"
#include "term/term.h"
#include "term/visible.h"

namespace {

using namespace std::chrono_literals;
using term_test::visible;
using testing_support::freshDir;
using testing_support::writeFile;

const std::string helper = TERM_HELPER;

// Ends the test program when a child keeps a blocking call from ever returning, instead of
// leaving the run hanging.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit)
      : watcher_([this, limit] {
          std::unique_lock<std::mutex> lock(mu_);
          // The predicate also covers a destructor that ran before this wait began: over_ is
          // already true, so the wait returns at once. It yields false only when the limit has
          // passed with over_ still unset.
          if (!cv_.wait_for(lock, limit, [this] { return over_; })) {
            std::fprintf(stderr, "deadline passed: a child kept a call blocked\n");
            // The thread stuck in the blocking call cannot be unwound, so the process ends without
            // running destructors.
            std::_Exit(1);
          }
        }) {}
  ~Deadline() {
    {
      // Setting the flag under the lock keeps the change from slipping between the watcher's check
      // and its sleep, which would lose the wake-up and make join wait for the full limit.
      std::lock_guard<std::mutex> lock(mu_);
      over_ = true;
    }
    cv_.notify_all();
    watcher_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool over_ = false;
  // Declared last: members are initialized in this order, and the thread uses the mutex, the
  // condition and the flag as soon as it starts.
  std::thread watcher_;
};

// Records a failure and returns null instead of asserting, since ASSERT macros work only in
// functions that return void. Callers check the pointer before using it.
std::shared_ptr<term::Proc> start(const std::string& dir, const std::string& name,
                                  const std::vector<std::string>& args) {
  auto p = term::Start(dir, name, args);
  if (!p) ADD_FAILURE() << "start " << name << ": " << p.error().text();
  return p ? *p : nullptr;
}

// Reads until the end of the stream and returns the cleaned text.
std::string readToEnd(term::Proc& p) {
  Deadline deadline(120s);
  // One cleaner serves the whole stream, because a read can end in the middle of an escape
  // sequence. Flush then hands over what is still held back at the end.
  term::Cleaner c;
  std::string out;
  char buf[4096];
  for (;;) {
    auto n = p.Read(buf, sizeof buf);
    if (!n) {
      // The end of the stream arrives as an error with the text "EOF". Any other error fails the
      // test, but the text read so far is still returned.
      EXPECT_EQ(n.error().text(), "EOF");
      break;
    }
    out += c.Clean(std::string_view(buf, *n));
  }
  return out + c.Flush();
}

// Reads until every marker has arrived; returns the cleaned text so far.
std::string readUntil(term::Proc& p, const std::vector<std::string>& markers) {
  Deadline deadline(120s);
  term::Cleaner c;
  std::string out;
  char buf[4096];
  // Searches all text so far rather than the newest piece, since a marker can be split over two
  // reads. The markers may arrive in any order.
  auto missing = [&] {
    for (const auto& m : markers) {
      if (out.find(m) == std::string::npos) return true;
    }
    return false;
  };
  while (missing()) {
    auto n = p.Read(buf, sizeof buf);
    // An early end of the stream is not reported here; the callers notice it by the numbers
    // missing from the text.
    if (!n) break;
    out += c.Clean(std::string_view(buf, *n));
  }
  return out;
}

// Returns the numbers that follow the first "word " up to the end of that line, or none if the
// word is absent. "pids 10 11 12\nready" with "pids" cuts out " 10 11 12" and gives three numbers;
// in "bash 10 end" reading stops at "end".
std::vector<pid_t> numbersAfter(const std::string& text, const std::string& word) {
  std::vector<pid_t> pids;
  std::size_t at = text.find(word + " ");
  if (at == std::string::npos) return pids;
  std::istringstream in(text.substr(at + word.size(), text.find('\n', at) - at - word.size()));
  for (long v; in >> v;) pids.push_back(static_cast<pid_t>(v));
  return pids;
}

// Gone, or a zombie that only waits for its parent to reap it.
bool gone(pid_t pid) {
  // Signal 0 delivers nothing and only checks that the process exists. Failing with EPERM still
  // means it is there, so only ESRCH counts as gone.
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the program name, as in "42 (a b) Z 1". The name may itself hold
  // blanks and parentheses, so the search starts from the last one. If the process vanished before
  // the file was read, the text is empty and the answer is false; a later call then gets ESRCH.
  std::size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'Z';
}

// Polls, because a signal takes effect some time after it is sent and these processes are not all
// children of the test, so it cannot wait for them directly.
bool goneWithin(pid_t pid, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!gone(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The count includes "." and ".." and the descriptor opendir itself uses. These are the same in
// every call, so only the difference between two counts means something.
int openFiles() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return -1;
  while (::readdir(d)) ++n;
  ::closedir(d);
  return n;
}

TEST(Start, DeliversAllOutputThenTheEndOfTheStream) {
  auto p = start(freshDir(), helper, {"lines", "3000"});
  ASSERT_TRUE(p);
  // Reads before waiting: a child whose output nobody takes can block on a full terminal buffer
  // and never exit.
  std::string out = readToEnd(*p);
  EXPECT_EQ(p->Wait(), 0);
  std::string want;
  for (int i = 1; i <= 3000; ++i) want += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(out, want);
  EXPECT_GT(p->Pid, 0);
}

TEST(Start, WaitGivesTheExitCode) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::int64_t code;
  };
  // A child ended by a signal reports 128 plus the signal's number, so SIGTERM, which is 15, gives
  // 143.
  const std::vector<Case> cases = {
      {helper, {"exit", "0"}, 0},
      {helper, {"exit", "3"}, 3},
      {helper, {"exit", "255"}, 255},
      {"bash", {"-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    auto p = start(freshDir(), c.name, c.args);
    ASSERT_TRUE(p);
    readToEnd(*p);
    EXPECT_EQ(p->Wait(), c.code) << c.args.back();
  }
}

TEST(Start, GivesATerminalOf250ColumnsBy50Rows) {
  auto p = start(freshDir(), "stty", {"size"});
  ASSERT_TRUE(p);
  EXPECT_EQ(readToEnd(*p), "50 250\n");
  EXPECT_EQ(p->Wait(), 0);
}

TEST(Start, TheTerminalIsTheChildsControllingTerminal) {
  // Only a process with a controlling terminal can open /dev/tty.
  auto p = start(freshDir(), "bash", {"-c", "echo ok >/dev/tty && test -t 0 && test -t 2"});
  ASSERT_TRUE(p);
  EXPECT_EQ(readToEnd(*p), "ok\n");
  EXPECT_EQ(p->Wait(), 0);
}

TEST(Start, PassesTheLaunchersEnvironment) {
  testing_support::setEnv("TRELLIC_LAUNCHER", "1");
  auto p = start(freshDir(), "printenv", {"TRELLIC_LAUNCHER"});
  ASSERT_TRUE(p);
  EXPECT_EQ(readToEnd(*p), "1\n");
  EXPECT_EQ(p->Wait(), 0);
}

TEST(Start, FindsTheProgramByItsKindOfName) {
  auto dir = freshDir();
  // Prints the working folder and then each argument, every one followed by a bar. This shows the
  // folder, the word boundaries and that "$HOME" arrives unexpanded in a single run.
  writeFile(dir / "bin" / "tool.sh", "#!/bin/sh\nprintf '%s|' \"$PWD\" \"$@\"\n");
  ::chmod((dir / "bin" / "tool.sh").c_str(), 0755);
  struct Case {
    std::string name;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"./bin/tool.sh", dir.string() + "|a b|$HOME|"},  // relative to the working folder
      {"bin/tool.sh", dir.string() + "|a b|$HOME|"},
      {(dir / "bin" / "tool.sh").string(), dir.string() + "|a b|$HOME|"},  // absolute
      {"printf", "a b|$HOME|"},                                            // along PATH
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"a b", "$HOME"};
    // The real printf takes its format as the first argument, while the script has its own built
    // in.
    if (c.name == "printf") args.insert(args.begin(), "%s|");
    auto p = start(dir.string(), c.name, args);
    ASSERT_TRUE(p);
    EXPECT_EQ(readToEnd(*p), c.want) << c.name;
    EXPECT_EQ(p->Wait(), 0);
  }
}

TEST(Start, FailsWithNothingLeftOpenWhenTheProgramCannotRun) {
  auto dir = freshDir();
  writeFile(dir / "not-a-program", "just some text\n");
  ::chmod((dir / "not-a-program").c_str(), 0755);
  writeFile(dir / "not-executable", "#!/bin/sh\n");
  struct Case {
    std::string dir, name, error;
  };
  const std::vector<Case> cases = {
      {dir, "no-such-program-here",
       "exec: \"no-such-program-here\": executable file not found in $PATH"},
      {dir, "./missing",
       "exec: \"./missing\": stat " + dir.string() + "/./missing: no such file or directory"},
      {dir, "./not-executable", "exec: \"./not-executable\": permission denied"},
      {dir, "./not-a-program", "fork/exec " + dir.string() + "/./not-a-program: exec format error"},
      {(dir / "no-folder").string(), "/bin/true",
       "chdir " + (dir / "no-folder").string() + ": no such file or directory"},
  };
  // Taken once before the loop, so a descriptor left open by any failed start shows up in the
  // comparison for that case.
  int before = openFiles();
  for (const auto& c : cases) {
    auto p = term::Start(c.dir, c.name, {});
    ASSERT_FALSE(p) << c.name;
    EXPECT_EQ(p.error().text(), c.error);
    EXPECT_EQ(openFiles(), before) << c.name;
  }
}

TEST(Proc, WriteSendsKeystrokes) {
  auto p = start(freshDir(), "head", {"-n", "1"});
  ASSERT_TRUE(p);
  auto n = p->Write("hello\n", 6);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 6u);
  // The terminal echoes the line, then head prints it.
  EXPECT_EQ(readToEnd(*p), "hello\nhello\n");
  EXPECT_EQ(p->Wait(), 0);
}

TEST(Proc, KillStopsTheChildAndEveryDescendant) {
  // The helper runs in the background of the shell, which puts its children two levels below the
  // process that Start created. The two lines can come in either order, so the test waits for
  // "ready" and " end".
  auto p = start(freshDir(), "bash", {"-c", helper + " tree 3 & echo bash $$ end; wait"});
  ASSERT_TRUE(p);
  std::string out = readUntil(*p, {"ready", " end"});
  auto pids = numbersAfter(out, "pids");
  auto shell = numbersAfter(out, "bash");
  // The helper prints its own number and those of its three children.
  ASSERT_EQ(pids.size(), 4u) << visible(out);
  ASSERT_EQ(shell.size(), 1u) << visible(out);
  // The shell must be the started process itself, with no other process in between.
  EXPECT_EQ(shell[0], p->Pid);
  pids.push_back(shell[0]);
  for (pid_t pid : pids) ASSERT_FALSE(gone(pid)) << pid;

  p->Kill();
  readToEnd(*p);
  // SIGKILL is 9, so the code is 137.
  EXPECT_EQ(p->Wait(), 128 + SIGKILL);
  for (pid_t pid : pids) EXPECT_TRUE(goneWithin(pid, 60s)) << pid;
}

TEST(Proc, KillTwiceAndFromTwoThreadsAtOnce) {
  auto p = start(freshDir(), helper, {"tree", "2"});
  ASSERT_TRUE(p);
  auto pids = numbersAfter(readUntil(*p, {"ready"}), "pids");
  ASSERT_EQ(pids.size(), 3u);
  // Neither thread waits for the other, so the calls may overlap. The later calls cover a repeated
  // kill before the end is read and one after Wait has returned.
  std::thread a([&] { p->Kill(); });
  std::thread b([&] { p->Kill(); });
  a.join();
  b.join();
  p->Kill();
  readToEnd(*p);
  EXPECT_EQ(p->Wait(), 128 + SIGKILL);
  p->Kill();
  for (pid_t pid : pids) EXPECT_TRUE(goneWithin(pid, 60s)) << pid;
}

TEST(Proc, KillBeforeAnyReadStopsTheChild) {
  auto p = start(freshDir(), "sleep", {"300"});
  ASSERT_TRUE(p);
  p->Kill();
  readToEnd(*p);
  EXPECT_EQ(p->Wait(), 128 + SIGKILL);
}

// The helper exits at once, but its child still holds the terminal open, so the stream would not
// end by itself while that child sleeps. Reading must finish all the same, and a Kill after the
// exit must spare the child.
TEST(Proc, ABackgroundProcessHoldingTheTerminalNeitherHangsTheReaderNorIsKilledAfterTheExit) {
  auto p = start(freshDir(), helper, {"leave"});
  ASSERT_TRUE(p);
  std::string out = readToEnd(*p);
  EXPECT_EQ(p->Wait(), 0);
  auto left = numbersAfter(out, "left");
  ASSERT_EQ(left.size(), 1u) << visible(out);
  pid_t background = left[0];

  p->Kill();
  p->Kill();
  std::this_thread::sleep_for(200ms);  // gives a wrongly sent signal time to land
  EXPECT_FALSE(gone(background));

  ::kill(background, SIGKILL);
  EXPECT_TRUE(goneWithin(background, 60s));
}

// Processes that leave the child's process group (a job of `set -m`, a `setpgid` child) or its
// session (`setsid`, also after their parent has ended) are part of its tree all the same.
TEST(Proc, KillEndsDescendantsThatLeftTheGroupOrTheSession) {
  // The setsid lines come before `set -m`: without job control a background job does not lead a
  // group, so setsid runs sleep in the same process and $! is the number of the sleep. The
  // subshells end at once, which leaves their sleeps without their original parent.
  const std::string script = R"(
setsid sleep 301 & echo "own-session $!"
( setsid sleep 302 & echo "orphan $!" )
set -m; sleep 303 & echo "own-group $!"; set +m
perl -e 'setpgrp(0, 0); exec "sleep", "304"' & echo "setpgid $!"
( ( setsid sh -c 'sleep 305 & echo "deep $!"; wait' ) & )
echo ready; wait
)";
  auto p = start(freshDir(), "bash", {"-c", script});
  ASSERT_TRUE(p);
  // "deep" is printed by a process that runs on its own, so it may arrive after "ready".
  const std::string out = readUntil(*p, {"ready", "deep "});
  std::vector<pid_t> escaped;
  for (const char* word : {"own-session", "orphan", "own-group", "setpgid", "deep"}) {
    auto pid = numbersAfter(out, word);
    ASSERT_EQ(pid.size(), 1u) << word << ": " << visible(out);
    escaped.push_back(pid[0]);
  }
  for (pid_t pid : escaped) ASSERT_FALSE(gone(pid)) << pid;
  // Each has left the child's group by now, or does so in a moment (perl runs first).
  auto until = std::chrono::steady_clock::now() + 60s;
  for (pid_t pid : escaped) {
    // The child leads its own group, so that group's number equals p->Pid. All the waits share one
    // limit of 60 seconds.
    while (::getpgid(pid) == p->Pid && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(::getpgid(pid), p->Pid) << pid;
  }

  p->Kill();
  readToEnd(*p);
  EXPECT_EQ(p->Wait(), 128 + SIGKILL);
  for (pid_t pid : escaped) {
    EXPECT_TRUE(goneWithin(pid, 60s)) << pid;
    // Keeps a failed expectation from leaving sleeps behind on the machine.
    if (!gone(pid)) ::kill(pid, SIGKILL);
  }
}

// What the child leaves running when it ends on its own stays, also when it had adopted it.
TEST(Proc, WhatTheChildLeavesWhenItEndsOnItsOwnStays) {
  auto p = start(freshDir(), "bash", {"-c", R"(
( setsid sleep 306 & echo "adopted $!" )
setsid sleep 307 & echo "direct $!"
sleep 0.2; exit 0
)"});
  ASSERT_TRUE(p);
  const std::string out = readToEnd(*p);
  EXPECT_EQ(p->Wait(), 0);
  std::vector<pid_t> left;
  for (const char* word : {"adopted", "direct"}) {
    auto pid = numbersAfter(out, word);
    ASSERT_EQ(pid.size(), 1u) << word << ": " << visible(out);
    left.push_back(pid[0]);
  }
  // The child has ended and been waited for, so this call must not reach the two sleeps.
  p->Kill();
  std::this_thread::sleep_for(200ms);  // gives a wrongly sent signal time to land
  for (pid_t pid : left) {
    EXPECT_FALSE(gone(pid)) << pid;
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(goneWithin(pid, 60s));
  }
}

// ---- Cmd ---------------------------------------------------------------------------------

TEST(Command, PassesEveryArgumentAsItsOwnWord) {
  // No shell sees the arguments, so "$(echo x)" and ";ls" stay plain text. printf repeats its
  // format for each argument, and the empty one shows as two bars in a row.
  auto out = term::Command("printf", {"%s|", "a b", "$(echo x)", "'q'", "", ";ls"}).Output();
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(*out, "a b|$(echo x)|'q'||;ls|");
}

TEST(Command, ReportsWhyItDidNotSucceed) {
  struct Case {
    term::Cmd cmd;
    std::string error;
  };
  // Output before a failure does not turn it into a success: the first case prints "partial" and
  // still yields only the error. Death by SIGKILL reads as 128 + 9 = 137.
  const std::vector<Case> cases = {
      {term::Command("sh", {"-c", "echo partial; exit 3"}), "exit status 3"},
      {term::Command("no-such-program-here", {}),
       "exec: \"no-such-program-here\": executable file not found in $PATH"},
      {term::Command("sh", {"-c", "kill -KILL $$"}), "exit status 137"},
  };
  for (const auto& c : cases) {
    auto out = c.cmd.Output();
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), c.error);
    // Runs the same command a second time, since Run must report the same text as Output.
    auto st = c.cmd.Run();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text(), c.error);
  }
}

TEST(Command, UsesItsFolderAndEnvironment) {
  auto dir = freshDir();
  auto cmd = term::Command("sh", {"-c", "printf '%s %s %s' \"$A\" \"$B\" \"$PWD\"; echo err >&2"});
  cmd.dir = dir.string();
  auto env = term::Environ();
  env.push_back("A=first");
  env.push_back("B=kept");
  // A is given twice and the later entry must win. The "err" line goes to standard error and must
  // not appear in the output.
  env.push_back("A=second");
  cmd.env = env;
  auto out = cmd.Output();
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(*out, "second kept " + dir.string());
}

TEST(Command, StartDetachedReturnsAtOnceAndWaitGivesTheCode) {
  auto dir = freshDir();
  // The marker is written only if standard input is not a terminal. The exit code is 7 either way,
  // so the file is what proves it.
  auto cmd = term::Command("sh", {"-c", "test ! -t 0 && echo done > marker; exit 7"});
  cmd.dir = dir.string();
  auto started = cmd.StartDetached();
  ASSERT_TRUE(started) << started.error().text();
  EXPECT_EQ((*started)->Wait(), 7);
  EXPECT_EQ(testing_support::readFile(dir / "marker"), "done\n");

  // A program that cannot be found must fail here, not later in Wait.
  auto missing = term::Command("no-such-program-here", {}).StartDetached();
  ASSERT_FALSE(missing);
}

TEST(Command, EnvironHoldsTheLaunchersVariables) {
  // The value holds an equals sign itself, so the entry must come through whole.
  testing_support::setEnv("TERM_TEST_MARK", "x=y");
  auto env = term::Environ();
  EXPECT_NE(std::find(env.begin(), env.end(), "TERM_TEST_MARK=x=y"), env.end());
}

}  // namespace
