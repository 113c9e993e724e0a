// The screens drawn alone: the drawing part with the embedded fonts, a small view and actions
// that only note which of them ran. No application record takes part, so what a screen
// offers follows from its view alone.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame.h"
#include "kit/font.h"
#include "screens/screens.h"

using namespace trellic;
using screens_test::sampleManifest;

namespace {

using targets = std::vector<std::pair<std::string, std::string>>;

struct ScreenAlone : ::testing::Test {
  drawing d;
  drawList dst;
  std::string ran;

  void SetUp() override { ASSERT_TRUE(loadFonts(d).ok()); }

  // An action that notes its name when it runs.
  std::function<void()> note(std::string name) {
    return [this, name = std::move(name)] { ran = name; };
  }

  // The click targets recorded, each with its label and the action it runs.
  targets recorded() {
    targets all;
    for (const hit& h : d.nextHits) {
      ran.clear();
      h.fn();
      all.emplace_back(h.name, ran);
    }
    return all;
  }
};

TEST_F(ScreenAlone, StartOffersWhatTheGameFolderAndTheChoicesCallFor) {
  struct row {
    const char* name;
    bool found;
    const char* get;
    size_t choices;
    targets want;
  };
  const std::vector<row> rows = {
      {"missing, with a get link",
       false,
       "https://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"},
        {"Where to get it…", "openGet"},
        {"Change…", "chooseRoot"}}},
      {"missing, with a link that is not https",
       false,
       "http://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"}, {"Change…", "chooseRoot"}}},
      {"found, without choices",
       true,
       "https://shop.example/grelt",
       0,
       {{"Choose folder…", "chooseGame"},
        {"Change…", "chooseRoot"},
        {"Build my trellic", "build"}}},
      {"found, with choices",
       true,
       "",
       2,
       {{"Choose folder…", "chooseGame"},
        {"Change…", "chooseRoot"},
        {"Choose what to build", "choose"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    d.nextHits.clear();
    dst.clear();
    manifest m = sampleManifest(r.choices);
    m.Game.Get = r.get;
    const std::string game = "/games/grelt", foundText = "Found in your Steam library",
                      repoDir = "/builds/grelt-trellic";
    startScreen(
        d, dst,
        {.m = m, .game = game, .found = r.found, .foundText = foundText, .repoDir = repoDir},
        {.chooseGame = note("chooseGame"),
         .openGet = note("openGet"),
         .chooseRoot = note("chooseRoot"),
         .build = note("build"),
         .choose = note("choose")});
    EXPECT_EQ(recorded(), r.want);
  }
}

}  // namespace
