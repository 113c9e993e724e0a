// The download's temporary file and the unpacker's files, on a real disk through the wide
// functions: non-ASCII names, paths beyond MAX_PATH, files that are in the way.
#include "fetch/file.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/files.h"
#include "platform/win32.h"
#include "support/sandbox.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::setEnv;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& p) {
  return pathText(p);
}

// The attributes of `path` read through its "\\?\" form, which works at any length.
DWORD attributesOf(const std::string& path) {
  return ::GetFileAttributesW((L"\\\\?\\" + *os::toWide(path)).c_str());
}

bool exists(const std::string& path) {
  return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool isReadOnly(const std::string& path) {
  DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// The file's bytes through a second handle, shared the way the unpacker's zip reader shares
// (read and write, no delete): it works while the writer still holds the file open.
std::string readShared(const std::string& path) {
  os::Handle h(::CreateFileW((L"\\\\?\\" + *os::toWide(path)).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return "<open failed: " + os::errorText(os::lastError()) + ">";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(h.get(), buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  return out;
}

void setAttributes(const fs::path& p, DWORD attrs) {
  ASSERT_TRUE(::SetFileAttributesW(p.c_str(), attrs)) << os::errorText(os::lastError());
}

// Writes `data` into a new or existing file the way the unpacker does.
Status writeLikeTheUnpacker(const std::string& path, std::string_view data, unsigned mode) {
  auto f = outFile::create(path, mode);
  if (!f) return f.error();
  if (Status st = f->write(data); !st) return st;
  if (Status st = f->setMode(mode); !st) return st;
  return f->close();
}

// A folder below `base` whose paths are longer than MAX_PATH: several levels of 60 letters.
std::string longFolder(const fs::path& base) {
  std::string dir = text(base);
  for (char c = 'a'; dir.size() < 300; ++c) dir += "\\" + std::string(60, c);
  return dir;
}

TEST(OutFile, WritesUnderNonAsciiNamesAndReplacesWhatIsThere) {
  fs::path dir = freshDir("Größe Welt ✓ 日本");
  struct {
    const char* what;
    std::string name;
    std::string before;  // empty: no file before
    DWORD attributes;    // of the file before
  } cases[] = {
      {"a new file", "neu ✓ 日本.txt", "", 0},
      {"a longer file is truncated", "länger.txt", std::string(100000, 'x'), FILE_ATTRIBUTE_NORMAL},
      {"a hidden file", "versteckt.txt", "old", FILE_ATTRIBUTE_HIDDEN},
      {"a read-only file from an earlier unpack", "schreibgeschützt ✓.txt", "old and long",
       FILE_ATTRIBUTE_READONLY},
  };
  for (const auto& c : cases) {
    fs::path file = dir / fsPath(c.name);
    if (!c.before.empty()) {
      writeFile(file, c.before);
      setAttributes(file, c.attributes);
    }
    ASSERT_TRUE(writeLikeTheUnpacker(text(file), "new ✓\r\n", 0644)) << c.what;
    EXPECT_EQ(readFile(file), "new ✓\r\n") << c.what;
    EXPECT_FALSE(isReadOnly(text(file))) << c.what;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(text(e.path().filename()));
  EXPECT_EQ(names.size(), std::size(cases));
  EXPECT_TRUE(std::find(names.begin(), names.end(), "neu ✓ 日本.txt") != names.end());
}

TEST(OutFile, AModeWithoutTheWriteBitMakesTheFileReadOnlyAfterItsData) {
  fs::path file = freshDir("mode") / "tool.exe";
  auto f = outFile::create(text(file), 0555);
  ASSERT_TRUE(f) << f.error().text();
  ASSERT_TRUE(f->write("first part, "));
  ASSERT_TRUE(f->setMode(0555));
  // The attribute bars new openers, not the handle that is already writing.
  ASSERT_TRUE(f->write("second part"));
  ASSERT_TRUE(f->close());
  EXPECT_EQ(readFile(file), "first part, second part");
  EXPECT_TRUE(isReadOnly(text(file)));

  // Written over by the next unpack, with the entry's own mode.
  ASSERT_TRUE(writeLikeTheUnpacker(text(file), "again", 0755));
  EXPECT_EQ(readFile(file), "again");
  EXPECT_FALSE(isReadOnly(text(file)));
}

TEST(OutFile, PathsBeyondMaxPathWorkWithEitherSeparator) {
  const std::string dir = longFolder(freshDir("long"));
  ASSERT_TRUE(makeDirs(dir, 0755));
  ASSERT_TRUE(exists(dir));
  struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"backslashes", dir + "\\entry ✓.txt"},
      {"forward slashes and a dot",
       std::regex_replace(dir, std::regex("\\\\"), "/") + "/./other.txt"},
  };
  for (const auto& c : cases) {
    ASSERT_GT(c.path.size(), static_cast<size_t>(MAX_PATH)) << c.what;
    ASSERT_TRUE(writeLikeTheUnpacker(c.path, c.what, 0644)) << c.what;
  }
  EXPECT_EQ(readShared(dir + "\\entry ✓.txt"), "backslashes");
  EXPECT_EQ(readShared(dir + "\\other.txt"), "forward slashes and a dot");

  // The other file writes of the launcher reach as far.
  const std::string state = dir + "\\state.json";
  ASSERT_TRUE(writeFileAtomic(state, "{}", 0644));
  ASSERT_TRUE(appendFile(dir + "\\launcher.log", "entry\n", 0644));
  ASSERT_TRUE(setMode(state, 0444));
  EXPECT_TRUE(isReadOnly(state));
  auto back = readWholeFile(state);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, "{}");
}

TEST(OutFile, ErrorsNameTheOperationAndThePath) {
  fs::path dir = freshDir("errors ✓");
  fs::create_directories(dir / "a folder");
  struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"a missing folder", text(dir / "missing" / "f.txt")},
      {"a folder in the way", text(dir / "a folder")},
      {"a NUL in the name", text(dir) + "\\a" + std::string(1, '\0') + "b"},
  };
  for (const auto& c : cases) {
    auto f = outFile::create(c.path, 0644);
    ASSERT_FALSE(f) << c.what;
    const std::string want = "open " + c.path + ": ";
    EXPECT_EQ(f.error().text().rfind(want, 0), 0u) << c.what << ": " << f.error().text();
    EXPECT_GT(f.error().text().size(), want.size() + 2) << c.what;
  }
}

TEST(TempFile, LivesInTheTempFolderReadableByPathAndGoesWithItsOwner) {
  const std::string tmp = text(freshDir("Temp ✓ Größe"));
  setEnv("TMP", tmp.c_str());
  setEnv("TEMP", tmp.c_str());
  std::string first, second;
  {
    auto a = tempFile::create("trellic-*.zip");
    auto b = tempFile::create("trellic-*.zip");
    ASSERT_TRUE(a) << a.error().text();
    ASSERT_TRUE(b) << b.error().text();
    first = a->path();
    second = b->path();
    EXPECT_NE(first, second);
    EXPECT_EQ(dirName(first), tmp);
    EXPECT_TRUE(std::regex_match(baseName(first), std::regex("trellic-[0-9]+-[0-9a-f]{16}\\.zip")))
        << first;
    ASSERT_TRUE(a->write("PK\x03\x04 archive bytes"));
    // The unpacker opens the archive by its path while the download still holds it.
    EXPECT_EQ(readShared(first), "PK\x03\x04 archive bytes");

    tempFile moved(std::move(*a));
    EXPECT_EQ(moved.path(), first);
    ASSERT_TRUE(moved.write(", more"));
    EXPECT_EQ(readShared(first), "PK\x03\x04 archive bytes, more");
  }
  EXPECT_FALSE(exists(first));
  EXPECT_FALSE(exists(second));
  EXPECT_TRUE(fs::is_empty(fsPath(tmp)));
  setEnv("TMP", text(testing_support::sandboxRoot() / "tmp").c_str());
  setEnv("TEMP", text(testing_support::sandboxRoot() / "tmp").c_str());
}

TEST(TempFile, AMissingTempFolderIsAnErrorThatNamesThePath) {
  const std::string tmp = text(freshDir("gone") / "no such folder");
  setEnv("TMP", tmp.c_str());
  setEnv("TEMP", tmp.c_str());
  auto t = tempFile::create("trellic-*.zip");
  setEnv("TMP", text(testing_support::sandboxRoot() / "tmp").c_str());
  setEnv("TEMP", text(testing_support::sandboxRoot() / "tmp").c_str());
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().text().rfind("open " + tmp + "\\trellic-", 0), 0u) << t.error().text();
}

}  // namespace
