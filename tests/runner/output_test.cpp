// The output path: lines, progress, the 5000-line bound and the build log's body.
#include "runner/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "app/app.h"
#include "base/utf8.h"
#include "support/sandbox.h"
#include "term/cleaner.h"

namespace fs = std::filesystem;
using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;

namespace {

// A record fresh from `build`: one empty line, no progress.
struct Output : ::testing::Test {
  App app;
  void SetUp() override {
    // The last entry is the line in progress, which out extends, so a record starts with one empty
    // entry and not with none.
    app.lines = {""};
    app.stepText = "Getting the trellic's source";
  }
  std::vector<std::string> lines() {
    // Copies the lines under the lock, so that a test compares a snapshot and not the shared
    // record.
    trellic::mutexLock lock(app.mu);
    return {app.lines.begin(), app.lines.end()};
  }
};

using strings = std::vector<std::string>;

TEST_F(Output, TextWithoutLineFeedExtendsTheLineInProgress) {
  app.out("Down", nullptr);
  app.out("loading", nullptr);
  EXPECT_EQ(lines(), (strings{"Downloading"}));
  // The line feed ends "Downloading done" and opens a new entry, which "next" then fills; a feed
  // with nothing after it leaves an empty entry at the end.
  app.out(" done\nnext", nullptr);
  EXPECT_EQ(lines(), (strings{"Downloading done", "next"}));
  app.out("\n", nullptr);
  EXPECT_EQ(lines(), (strings{"Downloading done", "next", ""}));
}

TEST_F(Output, CarriageReturnRestartsTheLineAndTheLogKeepsEveryState) {
  fs::path p = freshDir("out") / "b.log";
  auto log = createLog(p.string());
  ASSERT_TRUE(log) << log.error().text();
  app.out("50%\r75%\r", log->get());
  // The carriage return that ended the call before still counts: "100%" starts the line afresh
  // instead of following "75%". In the log each overwritten state becomes a line of its own.
  app.out("100%\n", log->get());
  EXPECT_EQ(lines(), (strings{"100%", ""}));
  EXPECT_EQ(readFile(p), "50%\n75%\n100%\n");
}

// Other controls would act on the terminal of whoever reads the log, and show as odd glyphs.
TEST_F(Output, TabsBecomeFourBlanksAndOtherControlsGo) {
  fs::path p = freshDir("out") / "b.log";
  auto log = createLog(p.string());
  ASSERT_TRUE(log);
  // The length is needed because the text holds a nul: 13 bytes from "a" to the line feed. The
  // literal is cut after \x01 and \x00 since "d" and "e" would otherwise be read as further hex
  // digits.
  app.out(std::string_view("a\tb\x07\x1b?c\x7f\x01"
                           "d\x00"
                           "e\n",
                           13),
          log->get());
  app.out("x\x07\ry\n", log->get());
  EXPECT_EQ(lines(), (strings{"a    b?cde", "y", ""}));
  // Only the screen's lines get four blanks for a tab; the log keeps the tab itself and loses the
  // other controls.
  EXPECT_EQ(readFile(p), "a\tb?cde\nx\ny\n");
  // The quick scan of the log's text, at every place of its steps.
  for (std::size_t at = 0; at < 40; ++at) {
    std::string text(40, 'x');
    // One escape byte wanders through all 40 places, so a scan that takes several bytes at a time
    // is tried at each offset within a step and in the rest at the end.
    text[at] = '\x1b';
    fs::path q = freshDir("out") / "c.log";
    auto f = createLog(q.string());
    ASSERT_TRUE(f);
    writeLog(f->get(), text);
    EXPECT_EQ(readFile(q), std::string(39, 'x')) << at;
  }
}

TEST_F(Output, InvalidBytesShowAsReplacementButReachTheLogUnchanged) {
  fs::path p = freshDir("out") / "b.log";
  auto log = createLog(p.string());
  ASSERT_TRUE(log);
  app.out(
      "a\xff\xc3\xa9\xe2\x82"
      "b\n",
      log->get());
  // FF gives one replacement character and C3 A9 is a whole character. E2 82 begins a three-byte
  // character that "b" breaks off, so each of its two bytes gives a replacement.
  EXPECT_EQ(lines(), (strings{"a\uFFFD\u00e9\uFFFD\uFFFDb", ""}));
  EXPECT_EQ(readFile(p),
            "a\xff\xc3\xa9\xe2\x82"
            "b\n");
}

TEST_F(Output, EmptyTextChangesNothing) {
  app.out("keep", nullptr);
  app.out("", nullptr);
  EXPECT_EQ(lines(), (strings{"keep"}));
}

// One input and what it must leave in the step fields; step, steps and stepText are compared only
// when matches is true.
struct progressCase {
  const char* text;
  bool matches;
  std::int64_t step, steps;
  const char* stepText;
};

TEST_F(Output, ProgressLinesSetTheStepFields) {
  // Numbers too large for 64 bits are held at this maximum instead of wrapping or spoiling the
  // match: 9223372036854775808 is one above it and still gives it.
  constexpr auto big = std::numeric_limits<std::int64_t>::max();
  const progressCase cases[] = {
      {"[1/11] Checking the tools the pipeline needs\n", true, 1, 11,
       "Checking the tools the pipeline needs"},
      {"   [2/11]   Copying the game files  \t\n", true, 2, 11, "Copying the game files"},
      {"\u00a0[3/4]\tUnicode blanks around\u2003\n", true, 3, 4, "Unicode blanks around"},
      {"[3/4]x\n", true, 3, 4, "x"},
      {"[99999999999999999999/123456789012345678901] huge\n", true, big, big, "huge"},
      {"[9223372036854775807/9223372036854775808] edge\n", true, big, big, "edge"},
      {"[007/010] zeros\n", true, 7, 10, "zeros"},
      {"[1/2]\n", false, 0, 0, ""},
      {"[1/2]    \n", false, 0, 0, ""},
      {"[a/2] text\n", false, 0, 0, ""},
      {"[1/b] text\n", false, 0, 0, ""},
      {"[/2] text\n", false, 0, 0, ""},
      {"[ 1/2] text\n", false, 0, 0, ""},
      {"[1/2 ] text\n", false, 0, 0, ""},
      {"[-1/2] text\n", false, 0, 0, ""},
      {"step [1/2] text\n", false, 0, 0, ""},
      {"[1/2) text\n", false, 0, 0, ""},
      {"[1/2] no line feed yet", false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts known values into the fields before each case, so that a line which doesn't match can
    // be seen to leave all three alone.
    app.step = app.steps = 0;
    app.stepText = "before";
    app.out(c.text, nullptr);
    if (c.matches) {
      EXPECT_EQ(app.step, c.step);
      EXPECT_EQ(app.steps, c.steps);
      EXPECT_EQ(app.stepText, c.stepText);
    } else {
      EXPECT_EQ(app.step, 0);
      EXPECT_EQ(app.steps, 0);
      EXPECT_EQ(app.stepText, "before");
    }
    // Ends a line the case may have left open, so the next one starts at the beginning of a line.
    // Whatever this sets in the step fields is overwritten at the top of the loop.
    app.out("\r\n", nullptr);
  }
}

TEST_F(Output, TheLineKeepsItsBlanksWhileTheStepTextIsTrimmed) {
  app.out("  [5/6] Building  \n", nullptr);
  EXPECT_EQ(lines()[0], "  [5/6] Building  ");
  EXPECT_EQ(app.stepText, "Building");
}

TEST_F(Output, AProgressLineCountsOnlyOnceItsLineFeedArrives) {
  // "[1/3] one" is overwritten and "[2/3] two" has no line feed yet, so neither reaches the
  // fields. The next call overwrites the second one too, and only "[3/3] three" is ever completed.
  app.out("[1/3] one\r[2/3] two", nullptr);
  EXPECT_EQ(app.step, 0);
  app.out("\r[3/3] three", nullptr);
  EXPECT_EQ(app.step, 0);
  app.out("\n", nullptr);
  EXPECT_EQ(app.step, 3);
  EXPECT_EQ(app.stepText, "three");
}

TEST_F(Output, ManyLinesKeepTheLast5000EntriesWithTheLineInProgress) {
  std::string chunk;
  for (int i = 1; i <= 20000; ++i) chunk += "line " + std::to_string(i) + "\n";
  // Both one big call and many small ones stay within the bound after each call.
  app.out(chunk.substr(0, 1000), nullptr);
  app.out(chunk.substr(1000), nullptr);
  app.out("tail", nullptr);
  auto l = lines();
  ASSERT_EQ(l.size(), 5000u);
  // "tail" takes one of the 5000 entries, which leaves 4999 finished lines: 20000 - 4999 + 1 =
  // 15002 is the first one kept.
  EXPECT_EQ(l.front(), "line 15002");
  EXPECT_EQ(l[l.size() - 2], "line 20000");
  EXPECT_EQ(l.back(), "tail");
}

TEST_F(Output, WithoutALogLinesAndProgressAreTheSame) {
  App withLog;
  withLog.lines = {""};
  fs::path p = freshDir("out") / "b.log";
  auto log = createLog(p.string());
  ASSERT_TRUE(log);
  // Brings together what the two paths might treat differently: a carriage return before a line
  // feed, a tab, an invalid byte and an open last line. "[1/2] c" follows other text on its line
  // and is no progress, so the step comes from "[2/2] d".
  const char* text = "a\r\nb\t[1/2] c\n[2/2] d\n\xfftail";
  app.out(text, nullptr);
  withLog.out(text, log->get());
  EXPECT_EQ(lines(), std::vector<std::string>(withLog.lines.begin(), withLog.lines.end()));
  EXPECT_EQ(app.step, withLog.step);
  EXPECT_EQ(app.stepText, withLog.stepText);
  EXPECT_EQ(app.stepText, "d");
}

TEST(Progress, ParsesOnlyTheWholePattern) {
  EXPECT_EQ(parseProgress("[1/2] a b"), (progress{1, 2, "a b"}));
  // Form feed and carriage return count as blanks between the bracket and the text.
  EXPECT_EQ(parseProgress("[1/2]\f\r text"), (progress{1, 2, "text"}));
  // A vertical tab is not white space of the pattern, so it starts the text.
  EXPECT_EQ(parseProgress("[1/2]\vx"), (progress{1, 2, "\vx"}));
  EXPECT_FALSE(parseProgress(""));
  EXPECT_FALSE(parseProgress("[1/2"));
  EXPECT_FALSE(parseProgress("[12"));
}

TEST(Text, TrimSpaceAndUpperFirst) {
  EXPECT_EQ(trimSpace(" \t\u00a0x y\u3000\n"), "x y");
  // An invalid byte is no white space, so trimming stops at it and leaves it as it is.
  EXPECT_EQ(trimSpace("\xff "), "\xff");
  EXPECT_EQ(trimSpace("   "), "");
  const std::pair<const char*, const char*> upper[] = {
      {"stopped by the player", "Stopped by the player"},
      {"\u00e9tait", "\u00c9tait"},
      {"\u0161koda", "\u0160koda"},
      {"\u0142\u00f3d\u017a", "\u0141\u00f3d\u017a"},
      {"\u03c9mega", "\u03a9mega"},
      {"\u0436\u0443\u043a", "\u0416\u0443\u043a"},
      {"\u00ff", "\u0178"},
      {"\u1ea5y", "\u1ea4y"},                        // Vietnamese
      {"\u01c6ungla", "\u01c5ungla"},                // a digraph takes its title form, not "\u01c4"
      {"\u2d00", "\u10a0"},                          // Georgian Nuskhuri to Asomtavruli
      {"\u10d0\u10e0", "\u10d0\u10e0"},              // Mkhedruli has no capitals in running text
      {"\u0561\u0575\u0578", "\u0531\u0575\u0578"},  // Armenian
      {"Already", "Already"},
      {"1 disk", "1 disk"},
      {"\xff"
       "abc",
       "\xff"
       "abc"},
      {"", ""},
  };
  // Only the first character may change, and an input whose first character has no capital, is
  // invalid or doesn't exist comes back as it was.
  for (auto [in, want] : upper) EXPECT_EQ(upperFirst(in), want) << in;
}

TEST(Text, SpansUseTheLargestNonZeroUnit) {
  using namespace std::chrono;
  EXPECT_EQ(spanText(milliseconds(999)), "0s");
  // Parts of a second are cut off, not rounded: 45.999 s is still "45s".
  EXPECT_EQ(spanText(seconds(45) + milliseconds(999)), "45s");
  // Once a larger unit appears, the smaller ones stay even at zero. Hours are the largest unit, so
  // 30 hours don't turn into days, and a negative span counts as zero.
  EXPECT_EQ(spanText(seconds(60)), "1m0s");
  EXPECT_EQ(spanText(minutes(12) + seconds(34)), "12m34s");
  EXPECT_EQ(spanText(hours(1) + minutes(2) + seconds(3)), "1h2m3s");
  EXPECT_EQ(spanText(hours(30)), "30h0m0s");
  EXPECT_EQ(spanText(seconds(-5)), "0s");
}

TEST(Log, NameHeaderAndClosing) {
  // The log's name is made from local time, so the zone must be fixed for the expected name; tzset
  // makes the C library take up the change.
  testing_support::setEnv("TZ", "UTC");
  tzset();
  // 5 March 2025, 14:30:12 UTC.
  EXPECT_EQ(logName("demo", 1741185012), "demo-20250305-143012.log");
  // The slash becomes an underscore, so a project's name can't lead out of the logs' folder.
  EXPECT_EQ(logName("../up", 1741185012), ".._up-20250305-143012.log");
  std::string h = logHeader("owner/demo", "v2.0", "/games/Grelt 1", "/root/demo");
  // Only the beginning and the end are compared in full, since what stands between them depends on
  // the system.
  EXPECT_TRUE(h.starts_with("trellic installer: owner/demo at v2.0, "));
  EXPECT_TRUE(h.ends_with("\ngame: /games/Grelt 1\nbuilding in: /root/demo\n"));
  EXPECT_NE(h.find(", linux/"), std::string::npos);
  // The line feed in front sets the closing line apart even when the build's last line was left
  // open. 75 seconds read as 1m15s.
  EXPECT_EQ(logClosing(-2, std::chrono::seconds(75)), "\n== exit code -2 after 1m15s\n");
}

// A new file always: the log of an earlier run is never emptied (a run of the same second takes
// another name, createBuildLog).
TEST(Log, IsANewFileWithMode0666BeforeTheMask) {
  fs::path p = freshDir("log") / "x.log";
  fs::path earlier = p.parent_path() / "earlier.log";
  testing_support::writeFile(earlier, "an earlier run's log");
  // The mask belongs to the whole process, so the old one is kept and put back below. With 022,
  // the mode 0666 becomes 0644.
  mode_t old = umask(022);
  {
    auto log = createLog(p.string());
    ASSERT_TRUE(log);
    writeLog(log->get(), "new");
    // A file that is already there makes createLog fail, and its text must survive the attempt.
    EXPECT_FALSE(createLog(earlier.string()));
  }
  EXPECT_EQ(readFile(earlier), "an earlier run's log");
  auto perms = fs::status(p).permissions();
  // With no mask the mode asked for shows unchanged, which proves that 0666 is requested and not
  // 0644.
  umask(0);
  fs::path q = p.parent_path() / "y.log";
  { ASSERT_TRUE(createLog(q.string())); }
  umask(old);
  EXPECT_EQ(readFile(p), "new");
  EXPECT_EQ(perms, fs::perms(0644));
  EXPECT_EQ(fs::status(q).permissions(), fs::perms(0666));
  // Missing parent folders are not created; the error names the file so that the player can see
  // which log failed.
  auto missing = createLog((p.parent_path() / "no" / "such" / "z.log").string());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("z.log"), std::string::npos);
}

}  // namespace

namespace {

TEST(Log, OneLinePerSourceWithItsSizeFilesAndTime) {
  using namespace std::chrono;
  // 31,000,000 bytes are 31.0 MB in decimal units, and 12.4 seconds are cut to 12s. The case below
  // checks the singular "1 file".
  EXPECT_EQ(sourceDoneLine("owner/demo", 31'000'000, 431, seconds(12) + milliseconds(400)),
            "Got owner/demo (31.0 MB, 431 files) in 12s\n");
  EXPECT_EQ(sourceDoneLine("owner/tools", 800, 1, milliseconds(300)),
            "Got owner/tools (800 bytes, 1 file) in 0s\n");
  EXPECT_EQ(sourceKeptLine("owner/demo"), "Kept owner/demo: its folder is a git working copy\n");
}

TEST(Text, SizesAndRatesInDecimalUnits) {
  // 999,949,999 bytes lie just below the point where one decimal would round up to 1000.0 MB.
  // Gigabytes get two decimals, and a negative size reads as zero.
  const std::vector<std::pair<std::int64_t, std::string>> sizes{
      {0, "0 bytes"},          {999, "999 bytes"},        {1000, "1.0 kB"},
      {12'400'000, "12.4 MB"}, {999'949'999, "999.9 MB"}, {1'250'000'000, "1.25 GB"},
      {-3, "0 bytes"}};
  for (const auto& [n, want] : sizes) EXPECT_EQ(sizeText(n), want) << n;
  // The total chooses the unit for both numbers, so the done part never changes its unit on the
  // way: zero of 31 MB is "0.0".
  EXPECT_EQ(sizeOfText(12'400'000, 31'000'000), "12.4 of 31.0 MB");
  EXPECT_EQ(sizeOfText(0, 31'000'000), "0.0 of 31.0 MB");
  EXPECT_EQ(sizeOfText(40'000, 900'000), "40.0 of 900.0 kB");
  EXPECT_EQ(rateText(3'100'000), "3.1 MB/s");
  EXPECT_EQ(rateText(850'000), "850.0 kB/s");
  EXPECT_EQ(rateText(0), "0 bytes/s");
}

TEST(Rate, FollowsTheLastFewSeconds) {
  using clock = rateMeter::clock;
  // The times are passed in, so the test runs through six seconds without waiting.
  const clock::time_point t0{};
  rateMeter r;
  EXPECT_EQ(r.perSecond(), 0);
  r.add(t0, 0);
  r.add(t0 + std::chrono::milliseconds(500), 1'000'000);
  EXPECT_EQ(r.perSecond(), 0) << "less than a second tells no rate";
  r.add(t0 + std::chrono::seconds(1), 2'000'000);
  // add takes the total so far, not the growth since the last call: 2,000,000 bytes after one
  // second.
  EXPECT_DOUBLE_EQ(r.perSecond(), 2'000'000);
  // Then the data stops: the rate falls as the samples of the flowing seconds age out.
  for (int s = 2; s <= 5; ++s) r.add(t0 + std::chrono::seconds(s), 2'000'000);
  // At 5 s the samples of 0, 0.5 and 1 s no longer count; those left all hold the same total, so
  // the rate is zero.
  EXPECT_DOUBLE_EQ(r.perSecond(), 0);
  r.add(t0 + std::chrono::seconds(6), 5'000'000);
  // The oldest sample that counts is now the one of 3 s: (5,000,000 - 2,000,000) / 3 s.
  EXPECT_NEAR(r.perSecond(), 1'000'000, 1);  // 3 MB over the last 3 seconds
}

TEST(Log, AnUnfinishedBuildIsTheNewestLogWithoutItsClosingLine) {
  const fs::path logs = freshDir("logs");
  // A folder without logs and a folder that doesn't exist both give no log rather than an error.
  EXPECT_FALSE(newestLog(logs.string(), "demo"));
  EXPECT_FALSE(newestLog((logs / "missing").string(), "demo"));

  const std::string closed = "trellic installer: x\nDownloading a (b)\n\n== exit code 0 after 3s\n";
  testing_support::writeFile(logs / "demo-20250305-143012.log", closed);
  // Another project's logs, and files that only look like logs, are not this project's.
  testing_support::writeFile(logs / "demo-x-20990101-000000.log", "cut off");
  // The date has seven digits instead of eight. These decoys all carry a date in 2099, so one
  // accepted by mistake would win as the newest and be noticed.
  testing_support::writeFile(logs / "demo-2099010-000000.log", "cut off");
  testing_support::writeFile(logs / "demo-20990101-000000.log.bak", "cut off");
  testing_support::writeFile(logs / "other-20990101-000000.log", "cut off");
  auto newest = newestLog(logs.string(), "demo");
  ASSERT_TRUE(newest);
  EXPECT_EQ(*newest, (logs / "demo-20250305-143012.log").string());
  EXPECT_TRUE(logClosed(*newest));

  // A log is closed only when its last line begins with the closing words and ends with a line
  // feed. Text after it, a missing feed or the same words in the middle of a line leave the log
  // unfinished.
  struct tc {
    std::string text;
    bool closed;
  } cases[] = {
      {closed, true},
      {std::string(100'000, 'x') + "\n== exit code -2 after 1h0m0s\n", true},
      {"== exit code 0 after 3s\n", true},
      {"", false},
      {"trellic installer: x\nDownloading a (b)\n", false},
      {"trellic installer: x\n[3/11] Building\n", false},
      {"trellic installer: x\n== exit code 0 after 3s", false},  // the closing line cut off
      {"trellic installer: x\n== exit code 0 after 3s\nmore output\n", false},
      {"echo '== exit code 0'\n", false},
  };
  for (const auto& c : cases) {
    // The name is a day later than the first log's, so this file is the newest; each case
    // overwrites it.
    testing_support::writeFile(logs / "demo-20250306-090000.log", c.text);
    EXPECT_EQ(*newestLog(logs.string(), "demo"), (logs / "demo-20250306-090000.log").string());
    EXPECT_EQ(logClosed((logs / "demo-20250306-090000.log").string()), c.closed)
        << c.text.substr(0, 60);
  }
  // Something that is no file is never opened.
  ASSERT_EQ(mkfifo((logs / "demo-20250307-090000.log").c_str(), 0644), 0);
  EXPECT_TRUE(logClosed((logs / "demo-20250307-090000.log").string()));
}

// A line longer than the screens show keeps its beginning and a mark, in whole characters
// whatever its script; the log keeps every byte, and the next line is whole.
TEST_F(Output, ALongLineKeepsItsBeginningWithAMarkAndTheLogKeepsEveryByte) {
  const std::string mark = "\u2026";
  // Characters of one to four bytes, then two pieces that grow on the screen: a tab from one byte
  // to four, and FF from one byte to the three of a replacement character.
  const std::string pieces[] = {"x", "\u00e9", "\u20ac", "\U0001F600", "ab\t", "\xff"};
  for (const std::string& piece : pieces) {
    std::string line;
    while (line.size() < 250000) line += piece;
    fs::path p = freshDir("out") / "b.log";
    auto log = createLog(p.string());
    ASSERT_TRUE(log);
    // Cut into chunks as a pseudo terminal is read, at any byte.
    const std::string text = line + "\nnext\n";
    // 4093 is no multiple of 2, 3 or 4, so the chunks also end inside characters, whose bytes must
    // be joined across calls.
    for (std::size_t at = 0; at < text.size(); at += 4093) {
      app.out(std::string_view(text).substr(at, 4093), log->get());
    }
    const std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u) << piece;
    const std::string& kept = got[0];
    EXPECT_LE(kept.size(), 4096u) << piece;
    // The bound counts bytes and includes the mark. The cut has to step back to a whole character,
    // so a few bytes may stay unused.
    EXPECT_GE(kept.size(), 4096u - 8) << piece;
    ASSERT_TRUE(kept.ends_with(mark)) << piece;
    // Builds what the whole line would look like on the screen, so that the kept part can be
    // checked as its beginning. The byte FF never occurs in valid UTF-8, so replacing it touches
    // no other piece.
    std::string shown;
    for (char c : line) {
      if (c == '\t')
        shown += "    ";
      else if (c == '\xff')
        shown += "\uFFFD";
      else
        shown += c;
    }
    const std::string body = kept.substr(0, kept.size() - mark.size());
    EXPECT_TRUE(shown.starts_with(body)) << piece;
    // A cut inside a character would decode to a replacement character at the end; the piece FF is
    // left out because its line rightly holds them.
    EXPECT_TRUE(toRunes(body).find(U'\uFFFD') == std::u32string::npos || piece == "\xff")
        << "cut inside a character: " << piece;
    EXPECT_EQ(got[1], "next");
    EXPECT_EQ(readFile(p), text) << piece;
    // Back to a fresh record, as the next piece again expects exactly three entries.
    app.lines = {""};
  }
}

// Memory held for the screen is bounded by the lines' bound, not by the output's bytes; a line
// that a carriage return overwrites gives its memory back.
TEST_F(Output, ManyLongLinesHoldLittleMemory) {
  const std::string long250k(250000, 'w');
  for (int i = 0; i < 200; ++i) app.out(long250k + "\n", nullptr);
  term::Cleaner c;
  std::string forward;
  // Each sequence moves the cursor 250 columns to the right, 25 million in all from a small input.
  // Whatever the cleaner makes of them goes into one line and must stay within its bound.
  for (int i = 0; i < 100000; ++i) forward += "\x1b[250C";
  app.out(c.Clean(forward), nullptr);
  std::size_t held = 0;
  {
    mutexLock lock(app.mu);
    // Adds up capacity and not size, because a shortened string can go on holding its old memory.
    for (const std::string& l : app.lines) held += l.capacity();
  }
  // 200 finished lines and the one in progress, each with 4096 bytes and a little slack, where the
  // finished lines alone brought in 50 MB.
  EXPECT_LT(held, 201u * 4200);
  app.out(long250k, nullptr);
  app.out("\r50%", nullptr);
  mutexLock lock(app.mu);
  EXPECT_EQ(app.lines.back(), "50%");
  // Clearing a string usually keeps its memory, so the short text alone proves nothing; the
  // capacity shows that the long line's memory was given back.
  EXPECT_LT(app.lines.back().capacity(), 1024u);
}

TEST_F(Output, ALineDroppedFromTheFrontIsCounted) {
  std::string many;
  for (int i = 0; i < 5010; ++i) many += "x\n";
  app.out(many, nullptr);
  mutexLock lock(app.mu);
  EXPECT_EQ(app.lines.size(), 5000u);
  // With this count a line keeps its number although its index moves: index 0 now holds the
  // twelfth entry, 0 + 11 counted from zero.
  EXPECT_EQ(app.linesGone, 11u);  // 5011 entries with the one in progress
}

}  // namespace
