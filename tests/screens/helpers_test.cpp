/*
 * Checks the small functions that turn plain numbers, paths and log lines into the labels, figures
 * and rectangles of the screens. Tables of inputs and wanted results are walked in a loop, with
 * rows on both sides of a limit, so a shifted threshold or a changed rounding shows up here. The
 * tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "screens/screens.h"

using namespace trellic;

// Hours are the largest unit: 90061 = 25 * 3600 + 60 + 1 gives 25h1m1s, not a day. Once a larger
// unit is shown, the smaller ones stay even at zero, and a negative time counts as zero.
TEST(ElapsedText, LeavesOutLeadingZeroUnitsOnly) {
  const std::vector<std::pair<long, std::string>> cases = {
      {0, "0s"},        {45, "45s"},      {60, "1m0s"},       {754, "12m34s"},
      {3600, "1h0m0s"}, {3605, "1h0m5s"}, {90061, "25h1m1s"}, {-5, "0s"},
  };
  for (const auto& [secs, want] : cases) {
    EXPECT_EQ(elapsedText(std::chrono::seconds(secs)), want) << secs;
  }
}

// The running step is not finished, so step 4 of 11 gives (4 - 1) / 11. The result is held between
// 0.02 and 1: step 2 of 100 would be 0.01 and gives 0.02, step 40 of 11 gives 1. A step count of
// zero or less gives the floor.
TEST(WorkBar, FractionCountsFinishedStepsWithinTheFloorAndTheEnd) {
  struct tc {
    long step, steps;
    double want;
  };
  const std::vector<tc> cases = {
      {0, 0, 0.02},      {5, 0, 0.02},        {3, -1, 0.02}, {0, 11, 0.02}, {1, 11, 0.02},
      {4, 11, 3.0 / 11}, {11, 11, 10.0 / 11}, {12, 11, 1.0}, {40, 11, 1.0}, {2, 100, 0.02},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(barFraction(c.step, c.steps), c.want) << c.step << "/" << c.steps;
  }
  EXPECT_NEAR(828 * barFraction(0, 0), 16.56, 1e-9);
}

// The sweep is 60 units wide and has fill - 60 units to travel: with a fill of about 225.8, tick
// 45 puts it at about 82.9 and tick 90 back at 0. A fill narrower than 60 leaves no room, so the
// sweep takes its whole width and x stays 0 instead of turning negative.
TEST(WorkBar, SweepTravelsTheFillEveryNinetyTicksAndStandsStillOnANarrowFill) {
  const double fill = 828 * 3.0 / 11;
  EXPECT_DOUBLE_EQ(sweep(fill, 0).x, 0);
  EXPECT_DOUBLE_EQ(sweep(fill, 0).w, 60);
  EXPECT_DOUBLE_EQ(sweep(fill, 45).x, (fill - 60) / 2);
  EXPECT_DOUBLE_EQ(sweep(fill, 89).x, (fill - 60) * 89 / 90);
  EXPECT_DOUBLE_EQ(sweep(fill, 90).x, 0);
  EXPECT_DOUBLE_EQ(sweep(fill, 135).x, (fill - 60) / 2);
  for (long frame : {0L, 17L, 89L}) {
    EXPECT_DOUBLE_EQ(sweep(16.56, frame).x, 0);
    EXPECT_DOUBLE_EQ(sweep(16.56, frame).w, 16.56);
  }
}

TEST(WorkText, StepLineAndShownRows) {
  EXPECT_EQ(stepLine(4, 11, "Analysing"), "Step 4 of 11:  Analysing");
  EXPECT_EQ(stepLine(0, 0, "Getting the trellic's source"), "Getting the trellic's source");
  // The pane shows 14 rows, so 100 lines start at row 86. The result is unsigned: 13 - 14 has to
  // be held at 0, or it would wrap to a huge row.
  EXPECT_EQ(firstDetailRow(0), 0u);
  EXPECT_EQ(firstDetailRow(13), 0u);
  EXPECT_EQ(firstDetailRow(14), 0u);
  EXPECT_EQ(firstDetailRow(15), 1u);
  EXPECT_EQ(firstDetailRow(100), 86u);
}

// From three lines on the top is 168 + 24 * n, so 3 gives 240; two lines would give 216 and are
// held at 220.
TEST(FailLayout, PanelTopFollowsTheReasonLines) {
  const std::vector<std::pair<size_t, double>> cases = {
      {1, 220}, {2, 220}, {3, 240}, {4, 264}, {5, 288}, {6, 312},
  };
  for (const auto& [n, want] : cases) EXPECT_DOUBLE_EQ(panelTop(n), want) << n;
}

TEST(FailLayout, TailKeepsTheTwelveNewestNonBlankLinesInOrder) {
  outputLines lines;
  for (int i = 0; i < 20; ++i) {
    lines.push_back("line " + std::to_string(i) + "   ");
    lines.push_back(i % 2 ? "" : " \t ");
  }
  lines.push_back("");
  const auto tail = logTail(lines);
  ASSERT_EQ(tail.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(tail[i], "line " + std::to_string(i + 8));

  const outputLines spaced = {"", "  indented  ", "tab\t", ""};
  // Trailing spaces are cut but a trailing tab stays, although a line of nothing but tabs and
  // spaces counts as blank.
  EXPECT_EQ(logTail(spaced), (std::vector<std::string_view>{"  indented", "tab\t"}));
  const outputLines blank = {"", "   ", "\t"};
  EXPECT_TRUE(logTail(blank).empty());
}

// The name is what follows the last slash, without its last extension and then without the ending
// (trellic). A dot in a folder name does not count, x.tar.gz loses just .gz, and the ending is
// matched with its case.
TEST(DoneLabels, PlayLabelAndRebuildLabel) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/b/Grelt (trellic).cmd", "Play Grelt"},
      {"/b/Other.bat", "Play Other"},
      {"/b/run.sh", "Play run"},
      {"/b/(trellic).cmd", "Play "},
      {"/b/Two Words (trellic)", "Play Two Words"},
      {"/b/x.tar.gz", "Play x.tar"},
      {"/some.dir/noext", "Play noext"},
      {"/b/Grelt (Trellic).cmd", "Play Grelt (Trellic)"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(playLabel(path), want) << path;

  EXPECT_EQ(rebuildLabel("", "abc"), "Rebuild");
  EXPECT_EQ(rebuildLabel("abc", "abc"), "Rebuild");
  EXPECT_EQ(rebuildLabel("abd", "abc"), "Update to this version");
  EXPECT_EQ(rebuildLabel("ABC", "abc"), "Update to this version");
}

TEST(StartLink, OnlyHttpsLinksAreOffered) {
  EXPECT_TRUE(isGetLink("https://shop.example/grelt"));
  EXPECT_TRUE(isGetLink("https://"));
  for (const char* s : {"", "http://shop.example", "https:/", "HTTPS://x", " https://x"}) {
    EXPECT_FALSE(isGetLink(s)) << s;
  }
}

// Card i starts at x = 36 + 277 * (i % 3) and y = 180 + 64 * (i / 3), and measures 266 by 56: card
// 4 lies at (313, 244).
TEST(ChooseLayout, CardsSitInThreeColumns) {
  EXPECT_EQ(choiceCard(0), (irect{36, 180, 302, 236}));
  EXPECT_EQ(choiceCard(2), (irect{590, 180, 856, 236}));
  EXPECT_EQ(choiceCard(4), (irect{313, 244, 579, 300}));
  EXPECT_EQ(choiceCard(6), (irect{36, 308, 302, 364}));
  EXPECT_EQ(selectLabel(2, 2), "Select none");
  EXPECT_EQ(selectLabel(1, 2), "Select all");
  EXPECT_EQ(buildLabel(0), "Build");
  EXPECT_EQ(buildLabel(3), "Build 3");
}

// The ticks fit a cycle of eight: f % 8 is 1 for staging and 7 for saving, which leaves six ticks
// between the two.
TEST(ShotSamples, CadenceAndFileNames) {
  for (long f : {1L, 9L, 17L, 57L}) EXPECT_TRUE(stagingTick(f)) << f;
  for (long f : {7L, 15L, 23L}) EXPECT_TRUE(savingTick(f)) << f;
  for (long f : {0L, 2L, 8L, 16L}) EXPECT_FALSE(stagingTick(f) || savingTick(f)) << f;
  EXPECT_EQ(shotFile(6), "screen-6.png");

  EXPECT_EQ(sampleFileName("GRELT.EXE"), "GRELT.EXE");
  EXPECT_EQ(sampleFileName("*.DAT"), "game.DAT");
  EXPECT_EQ(sampleFileName("GR??.EXE|OTHER.EXE"), "GRxx.EXE");
  EXPECT_EQ(sampleFileName("DATA/*.PAK"), "DATA/game.PAK");
}

TEST(ShotSamples, OutputHasTheShapeOfASetupRun) {
  const std::regex progress(R"(^\[(\d+)/(\d+)\]\s*(.+)$)");
  const auto lines = sampleLines();
  ASSERT_EQ(lines.size(), 8u);
  std::smatch mt;
  for (auto [i, step] : {std::pair{0, 2}, {3, 3}, {6, 4}}) {
    ASSERT_TRUE(std::regex_match(lines[i], mt, progress)) << lines[i];
    EXPECT_EQ(mt[1], std::to_string(step));
    EXPECT_EQ(mt[2], "11");
    EXPECT_EQ(lines[i + 1].substr(0, 2), "  ");
  }
  EXPECT_EQ(lines[4], "  Already done (skipping).");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], "");
  ASSERT_TRUE(std::regex_match(lines[6], mt, progress));
  EXPECT_EQ(mt[3], sampleStepText());

  const auto fail = sampleFailLines();
  ASSERT_EQ(fail.size(), 7u);
  EXPECT_EQ(fail[0], "");
  EXPECT_EQ(fail[1], "[1/11] Checking the tools the pipeline needs");
  EXPECT_EQ(fail[2], "  Python: py -3");
  EXPECT_EQ(fail[5], "");
  EXPECT_EQ(fail[6], "Setup stopped: " + sampleReason());
}

TEST(WorkText, DownloadFiguresFollowTheStepText) {
  using namespace std::chrono_literals;
  const std::string getting = "Getting the trellic's source";
  fetchFigures f{.repo = "plenwick/grelt-trellic", .n = 1, .of = 2};
  struct tc {
    std::int64_t got, total;
    double rate;
    std::chrono::milliseconds quiet;
    std::int64_t files, fileCount;
    const char* want;
    std::chrono::milliseconds slow{0};
  };
  // A total of -1 is unknown and drops the "of" part; a rate of 0 drops the rate. Units go by
  // thousands, and the rate picks its own. Silence replaces the rate somewhere above 9,999 ms, is
  // told in whole seconds, and outranks the trickle notice.
  const std::vector<tc> cases = {
      {0, -1, 0, 0ms, 0, 0, "plenwick/grelt-trellic (1 of 2)"},
      {12'400'000, 31'000'000, 3'100'000, 400ms, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 MB, 3.1 MB/s"},
      {12'400'000, 31'000'000, 0, 400ms, 0, 0, "plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 MB"},
      {12'400'000, -1, 3'100'000, 0ms, 0, 0, "plenwick/grelt-trellic (1 of 2), 12.4 MB, 3.1 MB/s"},
      {40'000, 900'000, 850'000, 0ms, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 40.0 of 900.0 kB, 850.0 kB/s"},
      {512, -1, 300, 0ms, 0, 0, "plenwick/grelt-trellic (1 of 2), 512 bytes, 300 bytes/s"},
      {1'500'000'000, 2'000'000'000, 0, 0ms, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 1.50 of 2.00 GB"},
      // A silent server: the silence in place of the rate, once it has lasted.
      {12'400'000, 31'000'000, 800'000, 9'999ms, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 MB, 800.0 kB/s"},
      {12'400'000, 31'000'000, 800'000, 40'400ms, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 12.4 of 31.0 MB, no data for 40s"},
      {0, -1, 0, 75s, 0, 0, "plenwick/grelt-trellic (1 of 2), no data for 1m15s"},
      // A trickle: a byte now and then is no rate to show.
      {1'200, 31'000, 3, 4s, 0, 0, "plenwick/grelt-trellic (1 of 2), 1.2 of 31.0 kB, 3 bytes/s",
       9'999ms},
      {1'200, 31'000, 3, 4s, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 1.2 of 31.0 kB, almost no data for 1m20s", 80s},
      {1'200, 31'000, 0, 12s, 0, 0,
       "plenwick/grelt-trellic (1 of 2), 1.2 of 31.0 kB, no data for 12s", 80s},
      // Unpacking: the files, not the bytes.
      {31'000'000, 31'000'000, 3'100'000, 0ms, 120, 431,
       "plenwick/grelt-trellic (1 of 2), unpacking 120 of 431 files"},
  };
  // One struct serves all rows. Each field that a row can change is set again, so nothing carries
  // over from the row before.
  for (const auto& c : cases) {
    f.got = c.got;
    f.total = c.total;
    f.rate = c.rate;
    f.quiet = c.quiet;
    f.slow = c.slow;
    f.files = c.files;
    f.fileCount = c.fileCount;
    EXPECT_EQ(fetchLine(f), c.want);
    EXPECT_EQ(workStepLine(0, 0, getting, f), getting + ": " + c.want);
  }
  // No download, or a setup step known: the step line as before.
  EXPECT_EQ(workStepLine(0, 0, getting, fetchFigures{}), getting);
  // f still holds the unpacking figures of the last row; a known step count outranks them.
  EXPECT_EQ(workStepLine(4, 11, "x", f), "Step 4 of 11:  x");
}

// The notice starts at 20 seconds of silence, not at 19, and takes the place of the advice to
// leave the build running.
TEST(WorkText, ASilentSetupIsSaidToBeStillRunning) {
  using namespace std::chrono_literals;
  const std::string usual = "12m34s so far. The first build is long; you can leave it running.";
  EXPECT_EQ(elapsedLine(754s, std::nullopt), usual);
  EXPECT_EQ(elapsedLine(754s, 19s), usual);
  EXPECT_EQ(elapsedLine(754s, 20s), "12m34s so far. No output for 20s; the step is still running.");
  EXPECT_EQ(elapsedLine(754s, 125s),
            "12m34s so far. No output for 2m5s; the step is still running.");
}

// The third argument is the top row counted from the start of the run, the second the number of
// lines dropped since. Their difference is held between 0 and the count less 14: 40 - 30 gives 10,
// 40 - 60 gives 0, and row 45 of 50 lines gives 36.
TEST(WorkText, ThePaneScrolledBackKeepsItsLinesAsTheOutputGrows) {
  // Following the newest: the last 14.
  EXPECT_EQ(detailRowFrom(100, 0, std::nullopt), 86u);
  EXPECT_EQ(detailRowFrom(5, 0, std::nullopt), 0u);
  // Scrolled back to line 40 of the run: it stays the top row while lines are added...
  EXPECT_EQ(detailRowFrom(100, 0, 40), 40u);
  EXPECT_EQ(detailRowFrom(5000, 0, 40), 40u);
  // ...and while old ones are dropped, until the top row itself is gone.
  EXPECT_EQ(detailRowFrom(5000, 30, 40), 10u);
  EXPECT_EQ(detailRowFrom(5000, 60, 40), 0u);
  // Never past the newest rows.
  EXPECT_EQ(detailRowFrom(50, 0, 45), 36u);
}
