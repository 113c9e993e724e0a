// The terminal host on Windows with real children: a pseudo console, job objects, and the
// command line each child receives.
#include <windows.h>
#include <gtest/gtest.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "os/wide_windows.h"
#include "support/child.h"
#include "support/sandbox.h"
#include "support/wine.h"
#include "term/cleaner.h"
#include "term/quote.h"
#include "term/term.h"

using os::fromWide;
using os::toWide;
using trellic::pathText;
namespace fs = std::filesystem;

namespace {

std::string helper() {
  return fromWide(testing_support::helperPath());
}

// What readToEnd collects. The code stays -1 until Wait has returned, and `ended` is true only
// when the stream closed with EOF and not with some other read error.
struct ran {
  std::string text;  // the output, cleaned of terminal sequences
  std::int64_t code = -1;
  bool ended = false;
};

// Reads to the end of the stream, then waits: the calling order of the build runner.
ran readToEnd(term::Proc& p) {
  ran r;
  // One cleaner serves the whole stream, since a terminal sequence can be split between two reads.
  term::Cleaner cleaner;
  char buf[4096];
  for (;;) {
    auto n = p.Read(buf, sizeof buf);
    if (!n) {
      r.ended = n.error().text() == "EOF";
      break;
    }
    r.text += cleaner.Clean(std::string_view(buf, *n));
  }
  r.text += cleaner.Flush();
  r.code = p.Wait();
  return r;
}

std::shared_ptr<term::Proc> start(const std::string& dir, const std::string& name,
                                  const std::vector<std::string>& args) {
  // At most three starts in all, and a repeat only under Wine for an error that begins with "no
  // pseudo console"; other failures are reported at once. The result is null after a failure, so
  // each test asserts it before using it.
  auto p = term::Start(dir, name, args);
  // Wine's console host now and then fails to come up right after the prefix has started
  // ("Invalid function"); a second try finds it ready. Windows has no such start-up.
  for (int retry = 0; retry < 2 && testing_support::underWine() && !p &&
                      p.error().text().rfind("no pseudo console", 0) == 0;
       ++retry) {
    std::printf("Wine: %s; trying again\n", p.error().text().c_str());
    p = term::Start(dir, name, args);
  }
  EXPECT_TRUE(p) << (p ? "" : p.error().text());
  return p ? *p : nullptr;
}

// Polls until the file holds two process ids; open handles to both at once, so that the ids
// cannot be reused before the test looks at them.
struct pair {
  HANDLE child = nullptr, grandchild = nullptr;
  DWORD childPid = 0, grandchildPid = 0;
  ~pair() {
    if (child) ::CloseHandle(child);
    if (grandchild) ::CloseHandle(grandchild);
  }
};

// Opens the file anew in each round, as it may not exist yet or may hold only the first id. Gives
// up after a minute.
bool readPids(const fs::path& file, pair& out) {
  auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream f(file);
    if (f >> out.childPid >> out.grandchildPid) {
      const DWORD access = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
      out.child = ::OpenProcess(access, FALSE, out.childPid);
      out.grandchild = ::OpenProcess(access, FALSE, out.grandchildPid);
      // Only the grandchild's handle decides: the child may have ended already, and the pair's
      // destructor copes with a null handle.
      return out.grandchild != nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool endsWithin(HANDLE process, std::chrono::seconds limit) {
  return ::WaitForSingleObject(process, static_cast<DWORD>(limit.count() * 1000)) == WAIT_OBJECT_0;
}

// A process still running gives STILL_ACTIVE (259) here, so ask only after endsWithin has returned
// true.
DWORD exitCode(HANDLE process) {
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  return code;
}

// ---- the pseudo console ------------------------------------------------------------------

TEST(PseudoConsole, ReadsACommandsOutputToTheEndAndItsExitCode) {
  // Written to the console device, which is the pseudo console on Windows and under Wine. No
  // blanks: an argument with one would be quoted, and cmd would echo the quoted redirection.
  auto p = start(pathText(testing_support::freshDir("conpty")), "cmd.exe",
                 {"/c", "echo", "hello,console>CON", "&", "exit", "3"});
  ASSERT_TRUE(p);
  EXPECT_GT(p->Pid, 0);
  ran r = readToEnd(*p);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.text.find("hello,console"), std::string::npos) << r.text;
}

TEST(PseudoConsole, TheChildsStandardOutputIsTheConsole) {
  // Blanks do no harm here, as nothing is redirected: if cmd echoes the quotes too, the search
  // below still finds the words between them.
  auto p = start(pathText(testing_support::freshDir("stdout")), "cmd.exe",
                 {"/c", "echo", "through standard output", "&", "exit", "3"});
  ASSERT_TRUE(p);
  ran r = readToEnd(*p);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.code, 3);
  // Skips only when the text is really absent, so a Wine that does pass the console on gets the
  // full check. The end of the stream and the exit code have been checked by then.
  if (testing_support::underWine() && r.text.find("through standard output") == std::string::npos) {
    GTEST_SKIP() << "Wine gives a child started with STARTF_USESTDHANDLES and null handles no "
                    "standard handles, where Windows gives it the pseudo console's";
  }
  EXPECT_NE(r.text.find("through standard output"), std::string::npos) << r.text;
}

TEST(PseudoConsole, TheFullExitCodeComesBackUnsigned) {
  auto p = start(pathText(testing_support::freshDir("code")), helper(), {"exit", "4294967295"});
  ASSERT_TRUE(p);
  // The code is 0xFFFFFFFF. Taken as a signed 32-bit number it would come back as -1, which is
  // also what `ran` starts with.
  EXPECT_EQ(readToEnd(*p).code, 4294967295LL);
}

TEST(PseudoConsole, ARelativeNameWithABackslashIsTakenFromTheFolder) {
  // The non-ASCII name also takes the folder through the conversion from UTF-8 to wide text.
  fs::path dir = testing_support::freshDir("Größe ✓");
  fs::create_directories(dir / "tools");
  fs::copy_file(testing_support::helperPath(), dir / "tools" / "grelt-helper.exe");
  // The extension comes from PATHEXT.
  auto p = start(pathText(dir), "tools\\grelt-helper", {"exit", "5"});
  ASSERT_TRUE(p);
  EXPECT_EQ(readToEnd(*p).code, 5);
}

TEST(PseudoConsole, AProgramThatIsNotThereFailsAndLeavesNoHandleOpen) {
  std::string dir = pathText(testing_support::freshDir("missing"));
  DWORD before = 0, after = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &before);
  for (const char* name :
       {"no-such-program-anywhere", "tools\\no-such-program", "C:\\no\\such.exe"}) {
    // Calls term::Start directly, because the start() above reports a failed start as a test
    // failure.
    auto p = term::Start(dir, name, {});
    ASSERT_FALSE(p) << name;
    // rfind with position 0 tests for a prefix: the error must name the program as it was given,
    // while the system's reason after it is left open.
    EXPECT_EQ(p.error().text().rfind("exec: \"" + std::string(name) + "\": ", 0), 0u)
        << p.error().text();
  }
  ::GetProcessHandleCount(::GetCurrentProcess(), &after);
  EXPECT_EQ(after, before);
}

// ---- job objects -------------------------------------------------------------------------

TEST(Kill, StopsTheChildAndTheGrandchildItStarted) {
  fs::path dir = testing_support::freshDir("tree");
  auto p = start(pathText(dir), helper(), {"tree", pathText(dir / "pids")});
  ASSERT_TRUE(p);
  pair pids;
  ASSERT_TRUE(readPids(dir / "pids", pids));
  // The helper's own id comes first in the file, so this also shows that the ids were read in the
  // right order.
  EXPECT_EQ(static_cast<std::int64_t>(pids.childPid), p->Pid);
  p->Kill();
  ran r = readToEnd(*p);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.code, 1);
  ASSERT_TRUE(endsWithin(pids.grandchild, std::chrono::seconds(60)));
  // Code 1 is what the killed child reported as well. It shows that the grandchild was stopped
  // along with it and did not just end by itself.
  EXPECT_EQ(exitCode(pids.grandchild), 1u);
}

TEST(Kill, AfterTheExitLeavesWhatTheChildStartedRunning) {
  fs::path dir = testing_support::freshDir("leave");
  auto p = start(pathText(dir), helper(), {"leave", pathText(dir / "pids")});
  ASSERT_TRUE(p);
  pair pids;
  ASSERT_TRUE(readPids(dir / "pids", pids));
  // Reading to the end and waiting come first, so that both Kill calls below arrive after the
  // child's own exit with 0. What they must not touch is the grandchild, which the test then ends
  // itself so that it does not outlive the run.
  ran r = readToEnd(*p);
  EXPECT_EQ(r.code, 0);
  p->Kill();
  p->Kill();
  // The job's handle is closed by now; a kill-on-close job would have taken the grandchild.
  EXPECT_FALSE(endsWithin(pids.grandchild, std::chrono::seconds(2)));
  ::TerminateProcess(pids.grandchild, 0);
}

TEST(Kill, TwiceAndFromTwoThreadsAtOnceStopsOnce) {
  fs::path dir = testing_support::freshDir("twice");
  auto p = start(pathText(dir), helper(), {"tree", pathText(dir / "pids")});
  ASSERT_TRUE(p);
  pair pids;
  ASSERT_TRUE(readPids(dir / "pids", pids));
  // Races with the Kill on this thread. The join comes before the next call, so the third Kill is
  // certain to find the work done.
  std::thread other([&] { p->Kill(); });
  p->Kill();
  other.join();
  p->Kill();
  ran r = readToEnd(*p);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(endsWithin(pids.grandchild, std::chrono::seconds(60)));
  p->Kill();  // after Wait: nothing left to stop
}

TEST(Kill, BeforeAnybodyReadsEndsTheStream) {
  auto p = start(pathText(testing_support::freshDir("early")), helper(), {"sleep"});
  ASSERT_TRUE(p);
  // Nothing has read from the console yet. The later read must still come to EOF instead of
  // waiting for output forever.
  p->Kill();
  ran r = readToEnd(*p);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.code, 1);
}

// ---- the command line --------------------------------------------------------------------

const std::vector<std::string>& trickyArguments() {
  // Covers the empty argument, blanks, quotes, backslashes at the end or before a quote, and a
  // character that takes two UTF-16 units. Backslashes count double only before a quote: two of
  // them and a literal quote need 2 * 2 + 1 = 5 backslashes and the quote on the command line.
  static const std::vector<std::string> args = {
      "",
      "plain",
      "two words",
      "tab\there",
      "say \"hi\"",
      "\"",
      "a\"b",
      "trailing\\",
      "trailing two\\\\",
      "C:\\my dir\\",
      "back\\\\\"slash",
      "\\\\server\\share\\",
      "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Grelt\\GRELT.EXE",
      "-Targets=pc,3ds",
      "Größe Welt ✓ 𝄞",
      " ",
      "a\\\\b c\\",
  };
  return args;
}

// Windows parses the first word by simpler rules, without backslash escapes, so the line must
// begin with a program. The returned array is one block, freed only after each string has been
// copied.
std::vector<std::string> splitBySystem(const std::string& line) {
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(toWide(line)->c_str(), &argc);
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.push_back(fromWide(argv[i]));
  ::LocalFree(argv);
  return out;
}

TEST(CommandLine, SplitsBackThroughCommandLineToArgvW) {
  // One program path without a blank and one with, which needs quotes. The arguments go through
  // together and then one by one, so that each also stands last on the line and a failure names
  // it.
  for (const char* program : {"C:\\tools\\tool.exe", "C:\\Program Files\\tool.exe"}) {
    std::vector<std::string> want{program};
    want.insert(want.end(), trickyArguments().begin(), trickyArguments().end());
    EXPECT_EQ(splitBySystem(term::detail::commandLine(program, trickyArguments())), want);
    for (const std::string& a : trickyArguments()) {
      EXPECT_EQ(splitBySystem(term::detail::commandLine(program, {a})),
                (std::vector<std::string>{program, a}))
          << a;
    }
  }
}

// The helper's "argv" command prints a count and then one line of hex for each argument. Hex keeps
// non-ASCII text and tabs intact on the way back, and an empty argument is an empty line.
std::vector<std::string> childArgv(const std::string& program,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> all{"argv"};
  all.insert(all.end(), args.begin(), args.end());
  auto out = term::Command(program, all).Output();
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  std::vector<std::string> got;
  if (!out) return got;
  std::istringstream lines(*out);
  std::string count, line;
  std::getline(lines, count);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    got.push_back(testing_support::unhex(line));
  }
  // Catches a lost or an extra line before the arguments themselves are compared.
  EXPECT_EQ(count, std::to_string(got.size()));
  return got;
}

TEST(CommandLine, AChildReceivesEveryArgumentUnchanged) {
  EXPECT_EQ(childArgv(helper(), trickyArguments()), trickyArguments());
  // From a folder with a blank, which puts the program's own path in quotes.
  fs::path dir = testing_support::freshDir("with blank");
  fs::copy_file(testing_support::helperPath(), dir / "helper copy.exe");
  EXPECT_EQ(childArgv(pathText(dir / "helper copy.exe"), trickyArguments()), trickyArguments());
}

// ---- hidden commands ---------------------------------------------------------------------

TEST(Command, StartsHiddenWithTheGivenEnvironmentLaterEntriesWinning) {
  auto startup = term::Command(helper(), {"startup"}).Output();
  ASSERT_TRUE(startup) << startup.error().text();
  unsigned long flags = 0;
  // Starts at a value other than SW_HIDE, which is 0, so that output ending after the flags cannot
  // pass.
  unsigned show = 99;
  std::istringstream(*startup) >> std::hex >> flags >> show;
  EXPECT_TRUE(flags & STARTF_USESHOWWINDOW) << *startup;
  EXPECT_EQ(show, static_cast<unsigned>(SW_HIDE));

  term::Cmd c = term::Command(helper(), {"env", "PICK_TITLE"});
  // Starts from the full environment and adds the same name twice in different case. Windows
  // ignores case in these names, so the two entries compete and the later one must win.
  c.env = term::Environ();
  c.env->push_back("pick_title=earlier");
  c.env->push_back("PICK_TITLE=The folder Größe ✓ is installed in");
  auto out = c.Output();
  ASSERT_TRUE(out) << out.error().text();
  // Only the first line is decoded; the line end after it is not hex.
  EXPECT_EQ(testing_support::unhex(out->substr(0, out->find('\n'))),
            "The folder Größe ✓ is installed in");
}

TEST(Command, ReportsAFailedExitAndAMissingProgram) {
  auto failed = term::Command(helper(), {"exit", "3"}).Run();
  ASSERT_FALSE(failed);
  // A non-zero exit is an error for Run, with the code in its text. A program that cannot be found
  // gives the same "exec:" prefix as term::Start does.
  EXPECT_EQ(failed.error().text(), "exit status 3");
  auto missing = term::Command("no-such-program-anywhere", {}).Output();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text().rfind("exec: \"no-such-program-anywhere\": ", 0), 0u)
      << missing.error().text();
}

}  // namespace
