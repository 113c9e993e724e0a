// Unpacking archives made on the spot into temporary folders.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fetch/fetch.h"
#include "platform/disk.h"
#include "support/sandbox.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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

TEST_F(Unzip, ReportsArchivesCutShortOrWithDirectoryRecordsPointingAway) {
  // Entries large and small, so that the cuts fall in data read in blocks and read directly.
  std::vector<zipItem> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back(
        zipItem::storedFile("top/f" + std::to_string(i), std::string(9000, 'a' + i % 26)));
  }
  items.push_back(zipItem::storedFile("top/big", std::string(600000, 'z')));
  makeZip(archive, items);
  const std::string whole = readFile(archive);
  // The last entry's data, its directory record, the end record.
  for (std::size_t keep : {whole.size() / 2, whole.size() - 3000, whole.size() - 10}) {
    writeFile(archive, whole.substr(0, keep));
    EXPECT_FALSE(trellic::unzip(archive.string(), dest.string())) << keep;
  }
  // The first entry's local header moved past the end of the file: its directory record's
  // offset (at 42 in the record) points beyond what there is.
  std::string moved = whole;
  const std::size_t first = moved.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(first, std::string::npos);
  for (int b = 0; b < 4; ++b) moved[first + 42 + b] = '\x7f';
  writeFile(archive, moved);
  fs::remove_all(dest);
  EXPECT_FALSE(trellic::unzip(archive.string(), dest.string()));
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

// ---- many files ----------------------------------------------------------------------------

// Text of `size` bytes that differs from file to file, so that no two files pass for each other.
std::string contentOf(int n, std::size_t size) {
  std::string out;
  std::uint32_t x = 2654435761u * static_cast<std::uint32_t>(n + 1);
  while (out.size() < size) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out += x % 4 == 0 ? "file " + std::to_string(n) + " " : std::string(1, 'a' + x % 26);
  }
  out.resize(size);
  return out;
}

// An archive of many files is written by two threads, the small entries read raw and inflated
// whole, the large ones streamed: every file comes out whole with its bits, and each is told.
TEST_F(Unzip, ManyFilesComeOutWholeHoweverTheyAreRead) {
  std::vector<zipItem> items;
  std::map<std::string, std::pair<std::string, unsigned>> want;
  auto add = [&](const std::string& rel, std::string data, unsigned mode, bool stored) {
    items.push_back(stored ? zipItem::storedFile("top/" + rel, data, mode)
                           : zipItem::file("top/" + rel, data, mode));
    want[rel] = {std::move(data), mode};
  };
  for (int i = 0; i < 1500; ++i) {  // more than one batch
    add("d" + std::to_string(i % 37) + "/f" + std::to_string(i),
        contentOf(i, static_cast<std::size_t>(i % 97) * 53), i % 9 == 0 ? 0755 : 0644, i % 5 == 0);
  }
  // Beyond what is inflated whole, and at its edge.
  add("big/deflated.bin", contentOf(-1, 3u << 20), 0644, false);
  add("big/stored-edge.bin", contentOf(-2, 1u << 20), 0644, true);
  add("big/stored-over.bin", contentOf(-3, (1u << 20) + 1), 0755, true);
  makeZip(archive, items);

  std::vector<std::pair<std::int64_t, std::int64_t>> told;
  ASSERT_TRUE(trellic::unzip(archive.string(), dest.string(),
                             {.stop = {}, .onFile = [&](std::int64_t done, std::int64_t n) {
                                told.emplace_back(done, n);
                              }}));
  for (const auto& [rel, file] : want) {
    EXPECT_EQ(readFile(dest / rel), file.first) << rel;
    EXPECT_EQ(modeOf(dest / rel), file.second) << rel;
  }
  ASSERT_EQ(told.size(), want.size() + 1);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i],
              std::make_pair(static_cast<std::int64_t>(i), static_cast<std::int64_t>(want.size())));
  }
}

TEST_F(Unzip, OfManyFilesNoneAfterAnEntryOutsideTheFolderIsWritten) {
  std::vector<zipItem> items;
  std::set<std::string> before;
  for (int i = 0; i < 300; ++i) {
    items.push_back(zipItem::file("top/a/f" + std::to_string(i), contentOf(i, 100)));
    before.insert("a/f" + std::to_string(i));
  }
  items.push_back(zipItem::file("top/../evil", "evil"));
  for (int i = 0; i < 300; ++i) items.push_back(zipItem::file("top/b/f" + std::to_string(i), "x"));
  auto st = unpack(items);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "top/../evil: a path outside the folder");
  before.insert("a/");
  EXPECT_EQ(tree(dest), before);
}

// Two damaged entries among many: the one that comes first in the archive is reported, and every
// file before it is written.
TEST_F(Unzip, TheFirstDamagedEntryInTheArchivesOrderIsReported) {
  std::vector<zipItem> items;
  for (int i = 0; i < 200; ++i) {
    items.push_back(zipItem::file("top/f" + std::to_string(100 + i), contentOf(i, 3000)));
  }
  makeZip(archive, items);
  std::string bytes = readFile(archive);
  for (const char* name : {"top/f150", "top/f250"}) {
    // The first place of the name is in the entry's local header, which its data follows.
    const std::size_t at = bytes.find(name);
    ASSERT_NE(at, std::string::npos);
    const std::size_t extra =
        static_cast<unsigned char>(bytes[at - 2]) | static_cast<unsigned char>(bytes[at - 1]) << 8;
    const std::size_t data = at + std::string(name).size() + extra;
    for (std::size_t i = data + 8; i < data + 24; ++i)
      bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  }
  writeFile(archive, bytes);
  auto st = trellic::unzip(archive.string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find((dest / "f150").string() + ": "), std::string::npos)
      << st.error().text();
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(readFile(dest / ("f" + std::to_string(100 + i))), contentOf(i, 3000)) << i;
  }
}

// ---- hostile archives ----------------------------------------------------------------------

std::uintmax_t sizeOf(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// A small download that many entries read as one shared compressed stream would write many
// times its size; such an archive is refused before anything of it is written.
TEST_F(Unzip, RefusesEntriesThatShareTheirData) {
  makeZip(archive, {zipItem::file("top/a00", std::string(1 << 20, 'z'))});
  const std::string one = readFile(archive);
  writeFile(archive, testing_support::sharedDataZip(one, 50));
  ASSERT_LT(sizeOf(archive), 20000u);

  auto st = trellic::unzip(archive.string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "the archive's entries overlap");
  EXPECT_FALSE(fs::exists(dest));

  // The same entry listed once unpacks.
  writeFile(archive, testing_support::sharedDataZip(one, 1));
  ASSERT_TRUE(trellic::unzip(archive.string(), dest.string()));
  EXPECT_EQ(sizeOf(dest / "a00"), 1u << 20);
}

// An entry that declares 10 bytes gets 10 bytes at most, however much its data unpacks to.
TEST_F(Unzip, AnEntryStopsAtItsDeclaredSize) {
  makeZip(archive, {zipItem::file("top/small.txt", std::string(4 << 20, 'x'))});
  writeFile(archive, testing_support::declaredSizeZip(readFile(archive), 10));

  auto st = trellic::unzip(archive.string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(),
            (dest / "small.txt").string() + ": more data than the archive declares (10 bytes)");
  EXPECT_LE(sizeOf(dest / "small.txt"), 10u);
}

// Data that unpacks to a byte more or a byte less than the entry declares is refused, whether
// the entry is inflated whole, read stored, or streamed; a checksum that matches the short data
// lets nothing through.
TEST_F(Unzip, AnEntryMustHoldExactlyItsDeclaredSize) {
  const std::size_t small = 1000, big = (1u << 20) + 1000;  // big is streamed
  struct row {
    const char* what;
    std::size_t size;
    bool stored;
    std::int64_t off;  // the declared size less the real one
    const char* error;
  } rows[] = {
      {"deflated whole, short", small, false, 1, "less data"},
      {"deflated whole, long", small, false, -1, "more data"},
      {"stored whole, short", small, true, 1, "less data"},
      {"stored whole, long", small, true, -1, "more data"},
      {"deflated streamed, short", big, false, 1, "less data"},
      {"deflated streamed, long", big, false, -1, "more data"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(dest);
    fs::create_directories(dest);
    const std::string body = contentOf(7, r.size);
    makeZip(archive, {r.stored ? zipItem::storedFile("top/data.bin", body)
                               : zipItem::file("top/data.bin", body)});
    const auto declared = static_cast<std::uint32_t>(static_cast<std::int64_t>(r.size) + r.off);
    writeFile(archive, testing_support::declaredSizeZip(readFile(archive), declared));

    auto st = trellic::unzip(archive.string(), dest.string());
    ASSERT_FALSE(st);
    EXPECT_EQ(
        st.error().text().rfind(
            (dest / "data.bin").string() + ": " + r.error + " than the archive declares (", 0),
        0u)
        << st.error().text();
  }
}

// The sizes the files declare are checked against the room left before anything is written.
TEST_F(Unzip, RefusesAnArchiveLargerThanTheRoomLeft) {
  makeZip(archive, {zipItem::file("top/a.bin", std::string(2000000, 'a')),
                    zipItem::file("top/sub/b.bin", std::string(1000000, 'b')),
                    zipItem::link("top/link", std::string(5000000, 'l')),
                    zipItem::file("top/.git/objects/big", std::string(5000000, 'g'))});
  std::string asked;
  trellic::unpackLimits lim;
  lim.room = [&](const std::string& at) -> trellic::Result<std::uint64_t> {
    asked = at;
    return std::uint64_t{1200000};
  };
  auto st = trellic::unzip(archive.string(), dest.string(), lim);
  ASSERT_FALSE(st);
  // Links and version-control files are never written, so they need no room.
  EXPECT_EQ(st.error().text(), dest.string() + ": the archive needs 3.0 MB, 1.2 MB are free");
  EXPECT_EQ(asked, dest.string());
  EXPECT_FALSE(fs::exists(dest));

  lim.room = [](const std::string&) -> trellic::Result<std::uint64_t> { return 3000000; };
  EXPECT_TRUE(trellic::unzip(archive.string(), dest.string(), lim));
  // A system that can't tell leaves the check to the writes.
  fs::remove_all(dest);
  lim.room = [](const std::string&) -> trellic::Result<std::uint64_t> {
    return trellic::Error("statvfs: no answer");
  };
  EXPECT_TRUE(trellic::unzip(archive.string(), dest.string(), lim));
}

TEST(DiskSizes, ReadAsTheMessagesShowThem) {
  struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 bytes"},         {999, "999 bytes"},    {1000, "1.0 KB"},
               {1234567, "1.2 MB"},    {999960, "1.0 MB"},    {5000000000, "5.0 GB"},
               {1200000000, "1.2 GB"}, {64000000, "64.0 MB"}, {3 * 1000000000000ull, "3.0 TB"}};
  for (const auto& c : cases) EXPECT_EQ(trellic::sizeText(c.bytes), c.text) << c.bytes;
  auto here = trellic::freeSpace(freshDir("free").string());
  ASSERT_TRUE(here) << here.error().text();
  EXPECT_GT(*here, 0u);
  // A folder that does not exist yet is measured where it will be made.
  auto later = trellic::freeSpace((freshDir("free") / "not" / "yet").string());
  ASSERT_TRUE(later) << later.error().text();
}

// A small file system of its own, where the test may make one (root, and mounts allowed).
class SmallDisk : public Unzip {
 protected:
  void SetUp() override {
    Unzip::SetUp();
    disk = base / "small";
    fs::create_directories(disk);
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here; the injected room above covers the check";
    }
    mounted = true;
    dest = disk / "root" / "dest";
  }
  void TearDown() override {
    if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
  }
  fs::path disk;
  bool mounted = false;
};

// A 64 MB entry in an archive of a few hundred kilobytes, bound for a disk of 8 MB.
TEST_F(SmallDisk, RefusesAnArchiveThatDoesNotFit) {
  testing_support::makeZerosZip(archive, "top/huge.bin", 64000000);
  ASSERT_LT(sizeOf(archive), 1000000u);
  auto free = trellic::freeSpace(disk.string());
  ASSERT_TRUE(free);
  auto st = trellic::unzip(archive.string(), dest.string());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), dest.string() + ": the archive needs 64.0 MB, " +
                                   trellic::sizeText(*free) + " are free");
  EXPECT_EQ(tree(disk), std::set<std::string>{});
}

// A source archive never carries a version-control folder: such entries are skipped, in any
// letter case and with the trailing dots and blanks that case-insensitive systems drop.
TEST_F(Unzip, SkipsVersionControlFolders) {
  ASSERT_TRUE(unpack({
      zipItem::dir("top/.git/"),
      zipItem::file("top/.git/HEAD", "ref: refs/heads/main\n"),
      zipItem::file("top/.git", "gitdir: elsewhere\n"),
      zipItem::file("top/sub/.git/config", "[core]\n"),
      zipItem::file("top/.GIT/x", "x"),
      zipItem::file("top/.git./y", "y"),
      zipItem::file("top/.git /z", "z"),
      zipItem::file("top/.gitignore", "build/\n"),
      zipItem::file("top/a.git/kept", "kept"),
      zipItem::file("top/sub/file.txt", "file"),
  }));
  EXPECT_EQ(tree(dest),
            (std::set<std::string>{".gitignore", "a.git/", "a.git/kept", "sub/", "sub/file.txt"}));
}

// A stop ends the unpack within one block of data: what is written stays far below the entry.
TEST_F(Unzip, AStopEndsTheUnpackWithinABlock) {
  constexpr std::uint64_t size = 256ull << 20;
  testing_support::makeZerosZip(archive, "top/big.bin", size);

  std::stop_source before;
  before.request_stop();
  auto st =
      trellic::unzip(archive.string(), dest.string(), {.stop = before.get_token(), .onFile = {}});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "cancelled");
  EXPECT_EQ(sizeOf(dest / "big.bin"), 0u);

  std::stop_source stop;
  auto running = std::async(std::launch::async, [&] {
    return trellic::unzip(archive.string(), dest.string(),
                          {.stop = stop.get_token(), .onFile = {}});
  });
  while (sizeOf(dest / "big.bin") < (1u << 20) &&
         running.wait_for(1ms) == std::future_status::timeout) {
  }
  stop.request_stop();
  st = running.get();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "cancelled");
  const std::uintmax_t written = sizeOf(dest / "big.bin");
  EXPECT_LT(written, size);
  // Nothing more is written once it has returned.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sizeOf(dest / "big.bin"), written);
}

}  // namespace
