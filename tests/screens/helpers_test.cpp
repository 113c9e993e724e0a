#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "screens/screens.h"

using namespace trellic;

TEST(ElapsedText, LeavesOutLeadingZeroUnitsOnly) {
  const std::vector<std::pair<long, std::string>> cases = {
      {0, "0s"},     {45, "45s"},        {60, "1m0s"},       {754, "12m34s"},
      {3600, "1h0m0s"}, {3605, "1h0m5s"}, {90061, "25h1m1s"}, {-5, "0s"},
  };
  for (const auto& [secs, want] : cases) {
    EXPECT_EQ(elapsedText(std::chrono::seconds(secs)), want) << secs;
  }
}

TEST(WorkBar, FractionCountsFinishedStepsWithinTheFloorAndTheEnd) {
  struct tc {
    long step, steps;
    double want;
  };
  const std::vector<tc> cases = {
      {0, 0, 0.02},        {5, 0, 0.02},          {3, -1, 0.02},   {0, 11, 0.02},
      {1, 11, 0.02},       {4, 11, 3.0 / 11},     {11, 11, 10.0 / 11},
      {12, 11, 1.0},       {40, 11, 1.0},         {2, 100, 0.02},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(barFraction(c.step, c.steps), c.want) << c.step << "/" << c.steps;
  }
  EXPECT_NEAR(828 * barFraction(0, 0), 16.56, 1e-9);
}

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
  EXPECT_EQ(firstDetailRow(0), 0u);
  EXPECT_EQ(firstDetailRow(13), 0u);
  EXPECT_EQ(firstDetailRow(14), 0u);
  EXPECT_EQ(firstDetailRow(15), 1u);
  EXPECT_EQ(firstDetailRow(100), 86u);
}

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

  EXPECT_EQ(logTail({"", "  indented  ", "tab\t", ""}),
            (std::vector<std::string>{"  indented", "tab\t"}));
  EXPECT_TRUE(logTail({"", "   ", "\t"}).empty());
}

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

TEST(PointerInLayoutUnits, CutsDevicePixelsThenDividesByTheScale) {
  input in;
  in.px = 201.9;
  in.py = 101.5;
  EXPECT_EQ(layoutPointer(in, 2).x, 100);
  EXPECT_EQ(layoutPointer(in, 2).y, 50);
  EXPECT_EQ(layoutPointer(in, 1.5).x, 134);
}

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
