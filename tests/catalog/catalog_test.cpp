/*
 * Checks the decoding of catalog text and the order of platforms by direct calls, then runs the
 * launcher as a separate process and judges it by its exit status and the picture it leaves.
 * Decoding ignores unknown fields and the case of key names, counts a null as an entry, and names
 * the JSON type it could not read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::runProgram;

TEST(Catalog, Decoding) {
  struct {
    const char* text;
    size_t n;         // entries when it decodes
    const char* err;  // the error's beginning otherwise
  } cases[] = {
      {"[]", 0, nullptr},
      {R"([{"repo":"o/a","title":"A","platform":"DOS","extra":1}, null])", 2, nullptr},
      {R"([{"REPO":"o/a","Title":"A","platForm":"DOS"}])", 1, nullptr},
      {R"({"repo":"o/a"})", 0, "cannot read object as the catalog"},
      {R"(["o/a"])", 0, "cannot read string as a catalog entry"},
      {R"([{"title":5}])", 0, "cannot read number into \"title\""},
      {R"([{"repo":"o/a")", 0, "[json.exception.parse_error"},
  };
  for (auto& c : cases) {
    auto got = decodeCatalog(c.text);
    if (c.err) {
      ASSERT_FALSE(got) << c.text;
      // rfind with position 0 is a prefix test, so the parser's further wording does not matter.
      EXPECT_EQ(got.error().text().rfind(c.err, 0), 0u) << got.error().text();
      continue;
    }
    ASSERT_TRUE(got) << c.text << ": " << got.error().text();
    EXPECT_EQ(got->size(), c.n) << c.text;
  }
  auto cased = decodeCatalog(R"([{"REPO":"o/a","Title":"A","platForm":"DOS"}])");
  ASSERT_TRUE(cased);
  EXPECT_EQ((*cased)[0].Repo, "o/a");
  EXPECT_EQ((*cased)[0].Title, "A");
  EXPECT_EQ((*cased)[0].Platform, "DOS");
}

TEST(Catalog, PlatformsCompareExactly) {
  std::vector<entry> games{{"", "", "dos"}, {"", "", "DOS"}, {"", "", "DOS"}, {"", "", ""}};
  // "DOS" occurs twice and leads; "dos" and the empty name occur once each and keep their catalog
  // order.
  EXPECT_EQ(platforms(games), (std::vector<std::string>{"DOS", "dos", ""}));
  EXPECT_TRUE(platforms({}).empty());
}

TEST(Catalog, ScreenshotOfThePickerThenExit) {
  // Neither `new` nor `folder` exists yet, so the program has to create both.
  auto shots = freshDir("shots") / "new" / "folder";
  auto r = runProgram({TRELLIC_LAUNCHER_EXE, "-all", "-shots", shots.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(std::filesystem::is_directory(shots));
  std::vector<std::string> names;
  for (auto& f : std::filesystem::directory_iterator(shots)) names.push_back(f.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"screen-0.png"});
  EXPECT_GT(std::filesystem::file_size(shots / "screen-0.png"), 1000u);
}
