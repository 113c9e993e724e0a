// Unpacking archives made on the spot into temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fetch/fetch.h"
#include "support/sandbox.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;
using testing_support::freshDir;
using testing_support::makeZip;
using testing_support::readFile;
using testing_support::writeFile;
using testing_support::zipItem;

namespace {

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Every path under `root`, relative, folders marked with a trailing "/".
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    out.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  return out;
}

class Unzip : public ::testing::Test {
 protected:
  void SetUp() override {
    base = freshDir("unzip");
    dest = base / "root" / "dest";
    archive = base / "src.zip";
  }
  trellic::Status unpack(const std::vector<zipItem>& items) {
    makeZip(archive, items);
    return trellic::unzip(archive.string(), dest.string());
  }
  fs::path base, dest, archive;
};

TEST_F(Unzip, DropsTheTopFolderAndRecreatesNestedFolders) {
  ASSERT_TRUE(unpack({
      zipItem::dir("top/"),
      zipItem::file("README", "no folder"),
      zipItem::dir("top/sub/"),
      zipItem::file("top/sub/file.txt", "hello"),
      zipItem::file("top/a/b/c/deep.txt", "deep, with no folder entries before it"),
      zipItem::dir("top/empty/"),
  }));
  EXPECT_EQ(tree(dest), (std::set<std::string>{"sub/", "sub/file.txt", "a/", "a/b/", "a/b/c/",
                                               "a/b/c/deep.txt", "empty/"}));
  EXPECT_EQ(readFile(dest / "sub" / "file.txt"), "hello");
  EXPECT_EQ(readFile(dest / "a/b/c/deep.txt"), "deep, with no folder entries before it");
  for (const char* d : {"sub", "a", "a/b", "a/b/c", "empty"})
    EXPECT_EQ(modeOf(dest / d), 0755u) << d;
  EXPECT_EQ(modeOf(dest / "sub" / "file.txt"), 0644u);
}

TEST_F(Unzip, FilesGet0644PlusTheEntrysExecuteBits) {
  struct {
    const char* name;
    unsigned stored, want;
  } cases[] = {
      {"plain.txt", 0644, 0644},  {"private.txt", 0600, 0644}, {"script.sh", 0755, 0755},
      {"owner-only", 0700, 0744}, {"exec-only", 0111, 0755},   {"setuid", 04755, 0755},
  };
  std::vector<zipItem> items;
  for (const auto& c : cases)
    items.push_back(zipItem::file(std::string("top/") + c.name, c.name, c.stored));
  ASSERT_TRUE(unpack(items));
  for (const auto& c : cases) EXPECT_EQ(modeOf(dest / c.name), c.want) << c.name;
}

TEST_F(Unzip, RewritesExistingFilesWithTheArchivesBitsAndKeepsOthers) {
  writeFile(dest / "run.sh", "an older and much longer script body\n");
  fs::permissions(dest / "run.sh", fs::perms(0600));
  writeFile(dest / "tool", "old tool");
  fs::permissions(dest / "tool", fs::perms(0755));
  writeFile(dest / "mine.txt", "not in the archive");
  ASSERT_TRUE(unpack({
      zipItem::file("top/run.sh", "new\n", 0755),
      zipItem::file("top/tool", "new tool", 0644),
  }));
  EXPECT_EQ(readFile(dest / "run.sh"), "new\n");
  EXPECT_EQ(modeOf(dest / "run.sh"), 0755u);
  EXPECT_EQ(readFile(dest / "tool"), "new tool");
  EXPECT_EQ(modeOf(dest / "tool"), 0644u);
  EXPECT_EQ(readFile(dest / "mine.txt"), "not in the archive");
}

TEST_F(Unzip, SkipsSymbolicLinks) {
  ASSERT_TRUE(unpack({
      zipItem::file("top/target.txt", "t"),
      zipItem::link("top/link", "target.txt"),
      zipItem::link("top/escape", "/etc/passwd"),
  }));
  EXPECT_EQ(tree(dest), (std::set<std::string>{"target.txt"}));
}

TEST_F(Unzip, StopsAtAnEntryOutsideTheFolderBeforeWritingIt) {
  struct {
    const char* name;
  } cases[] = {{"top/../../evil"}, {"top/."}, {"top/sub/.."}, {"top/./"}, {"top/sub/../../x"}};
  for (const auto& c : cases) {
    fs::remove_all(base / "root");
    auto st = unpack({
        zipItem::file("top/before.txt", "kept"),
        zipItem::file(c.name, "evil"),
        zipItem::file("top/after.txt", "never"),
    });
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().text(), std::string(c.name) + ": a path outside the folder");
    EXPECT_EQ(tree(base / "root"), (std::set<std::string>{"dest/", "dest/before.txt"})) << c.name;
    EXPECT_FALSE(fs::exists(base / "evil"));
  }
}

// Links already in the folder (left by a setup script or the user) must not carry writes out.
TEST_F(Unzip, DoesNotWriteThroughLinksThatLeaveTheFolder) {
  fs::path outside = base / "outside";
  fs::create_directories(outside);
  writeFile(outside / "precious.txt", "precious");
  fs::create_directories(dest / "real");
  fs::create_directory_symlink(outside, dest / "out");
  fs::create_symlink(outside / "precious.txt", dest / "file.txt");
  fs::create_directory_symlink(dest / "real", dest / "alias");

  auto st = unpack({zipItem::file("top/alias/in.txt", "inside is fine"),
                    zipItem::file("top/out/x.txt", "evil")});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "top/out/x.txt: a path outside the folder");
  EXPECT_EQ(readFile(dest / "real" / "in.txt"), "inside is fine");

  st = unpack({zipItem::file("top/file.txt", "evil")});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "top/file.txt: a path outside the folder");

  st = unpack({zipItem::file("top/out/deeper/x.txt", "evil")});
  ASSERT_FALSE(st);
  EXPECT_EQ(tree(outside), (std::set<std::string>{"precious.txt"}));
  EXPECT_EQ(readFile(outside / "precious.txt"), "precious");
}

TEST_F(Unzip, UnpacksIntoTheWorkingFolderGivenAsDot) {
  makeZip(archive, {zipItem::file("top/here.txt", "here"), zipItem::file("top/../up.txt", "no")});
  fs::create_directories(dest);
  fs::path before = fs::current_path();
  fs::current_path(dest);
  auto st = trellic::unzip(archive.string(), ".");
  fs::current_path(before);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "top/../up.txt: a path outside the folder");
  EXPECT_EQ(tree(dest), (std::set<std::string>{"here.txt"}));
  EXPECT_FALSE(fs::exists(dest.parent_path() / "up.txt"));
}

TEST_F(Unzip, ReportsArchivesThatCannotBeRead) {
  writeFile(archive, "this is not a zip archive");
  auto st = trellic::unzip(archive.string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find(archive.string()), std::string::npos) << st.error().text();
  EXPECT_FALSE(fs::exists(dest));

  st = trellic::unzip((base / "missing.zip").string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("missing.zip"), std::string::npos) << st.error().text();
}

TEST_F(Unzip, ReportsDamagedEntryData) {
  std::string body(100000, 'x');
  makeZip(archive, {zipItem::file("top/data.bin", body)});
  std::string bytes = readFile(archive);
  // Flip bytes inside the compressed data, past the 30-byte local header and the name.
  for (size_t i = 60; i < 70; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  writeFile(archive, bytes);
  auto st = trellic::unzip(archive.string(), dest.string());
  EXPECT_FALSE(st);
}

TEST_F(Unzip, AFileWhereAFolderBelongsIsAnError) {
  writeFile(dest / "sub", "a file");
  auto st = unpack({zipItem::file("top/sub/x.txt", "x")});
  ASSERT_FALSE(st);
  EXPECT_EQ(readFile(dest / "sub"), "a file");
}

}  // namespace
