// File writes with UTF-8 paths through the wide functions, on a real disk.
#include "platform/files.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "platform/win32.h"
#include "support/sandbox.h"
#include "support/wine.h"

using namespace trellic;
using testing_support::freshDir;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

std::string text(const fs::path& p) {
  return pathText(p);
}

// The order of directory entries is unspecified, so the result is compared only where one name or
// none is expected.
std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(text(e.path().filename()));
  return out;
}

// Also false when the file is missing, so a false result alone does not prove that the file
// exists.
bool isReadOnly(const fs::path& p) {
  DWORD a = ::GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

TEST(WriteFileAtomic, ReplacesTheFileWholeUnderANonAsciiNameAndLeavesNothingBeside) {
  fs::path dir = freshDir("Größe Welt ✓");
  fs::path file = dir / fsPath("zustand ✓.json");
  // Longer than the new text, so writing over it in place without truncating would leave a visible
  // tail.
  writeFile(file, "an older and much longer text than the new one");
  ASSERT_TRUE(writeFileAtomic(text(file), "{\"root\": \"C:\\\\Spiele\"}", 0644));
  EXPECT_EQ(readFile(file), "{\"root\": \"C:\\\\Spiele\"}");
  // A single name left in the folder shows that the temporary file became the target and was not
  // left beside it.
  EXPECT_EQ(names(dir), std::vector<std::string>{"zustand ✓.json"});
  EXPECT_FALSE(isReadOnly(file));
}

// The last step fails: the temporary file goes, what stood there stays.
TEST(WriteFileAtomic, AFolderInTheWayIsAnErrorAndLeavesNoTemporaryFile) {
  fs::path dir = freshDir("in the way");
  fs::path target = dir / "state.json";
  // The target is a folder with something in it, which a file cannot replace by renaming.
  fs::create_directories(target / "inside");
  auto st = writeFileAtomic(text(target), "lost?", 0644);
  ASSERT_FALSE(st);
  // The message names the path the caller asked for, not the temporary file's.
  EXPECT_EQ(st.error().text().rfind("rename " + text(target) + ": ", 0), 0u) << st.error().text();
  EXPECT_EQ(names(dir), std::vector<std::string>{"state.json"});
  EXPECT_TRUE(fs::is_directory(target / "inside"));
}

TEST(WriteFileAtomic, AModeWithoutTheWriteBitMakesTheFileReadOnly) {
  fs::path file = freshDir("ro") / "x.txt";
  // 0444 lacks the owner's write bit 0200, which maps to the read-only attribute; 0644 has it, so
  // setMode below clears the attribute again.
  ASSERT_TRUE(writeFileAtomic(text(file), "x", 0444));
  EXPECT_TRUE(isReadOnly(file));
  ASSERT_TRUE(setMode(text(file), 0644));
  EXPECT_FALSE(isReadOnly(file));
}

TEST(FileErrors, NameTheOperationAndThePathAndWriteNothing) {
  fs::path dir = freshDir("errors");
  std::string missing = text(dir / "no such folder" / "f.txt");
  // The operations run while this array is being initialised, before the loop looks at any result.
  // The folder check at the end therefore covers all of them together.
  struct {
    const char* what;
    Status st;
    std::string prefix;
  } cases[] = {
      {"atomic into a missing folder", writeFileAtomic(missing, "x", 0644),
       "open " + missing + ": "},
      {"whole into a missing folder", writeFileWhole(missing, "x", 0644), "open " + missing},
      {"append into a missing folder", appendFile(missing, "x", 0644), "open " + missing},
      {"read of a missing file", readWholeFile(missing).status(), "open " + missing + ": "},
      {"mode of a missing file", setMode(missing, 0644), "chmod " + missing + ": "},
      {"a NUL in the name",
       writeFileWhole(text(dir) + "\\a" + std::string(1, '\0') + "b", "x", 0644), "open "},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.st) << c.what;
    EXPECT_EQ(c.st.error().text().rfind(c.prefix, 0), 0u) << c.what << ": " << c.st.error().text();
    // Requires more than two characters after the prefix, so a bare ": " with no reason behind it
    // fails.
    EXPECT_GT(c.st.error().text().size(), c.prefix.size() + 2) << c.what;
  }
  EXPECT_TRUE(names(dir).empty());
}

TEST(WriteFileWhole, TruncatesAndReadWholeFileReadsEveryByte) {
  fs::path file = freshDir("whole") / "f.bin";
  // The old content is longer than the 70000 bytes written next, so a missing truncation changes
  // the size.
  writeFile(file, std::string(200000, 'z'));
  std::string data;
  // Covers the byte values 0 to 250, including NUL and line ends, so text-mode translation would
  // show. As 251 does not divide a power of two, a lost block shifts the pattern: 4096 bytes move
  // it by 80.
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i % 251);
  ASSERT_TRUE(writeFileWhole(text(file), data, 0644));
  auto back = readWholeFile(text(file));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

TEST(AppendFile, CreatesTheFileAndAddsAtItsEnd) {
  fs::path file = freshDir("Größe ✓") / "launcher.log";
  // The file does not exist yet, so the first call tests creation and the second tests adding at
  // the end.
  ASSERT_TRUE(appendFile(text(file), "first\n", 0644));
  ASSERT_TRUE(appendFile(text(file), "second\n", 0644));
  EXPECT_EQ(readFile(file), "first\nsecond\n");
}

TEST(AppendFile, EntriesFromManyThreadsStayWhole) {
  if (testing_support::underWine()) {
    GTEST_SKIP() << "Wine writes through an append-only handle at the end it saw last, so "
                    "concurrent appends can overlap there; Windows appends each write whole";
  }
  fs::path file = freshDir("log") / "launcher.log";
  // The thread number is read back as one digit below, so threads must not exceed 10.
  constexpr int threads = 6, each = 150;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop changes it while earlier threads run. The rest is
    // captured by reference, which holds because the threads are joined before those variables go.
    pool.emplace_back([&, t] {
      std::string entry =
          "entry of thread " + std::to_string(t) + " " + std::string(40 + t, 'a' + t) + "\n";
      // A failed ASSERT leaves only this lambda, ending this thread's entries; the line count at
      // the end then falls short as well.
      for (int i = 0; i < each; ++i) ASSERT_TRUE(appendFile(text(file), entry, 0644));
    });
  }
  for (auto& th : pool) th.join();
  std::string all = readFile(file);
  size_t lines = 0, pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    // A rest without a line end means that an entry was cut off.
    ASSERT_NE(end, std::string::npos);
    std::string line = all.substr(pos, end - pos);
    // "entry of thread " has 16 characters, so index 16 holds the thread's digit. A shorter line
    // gives -1 and fails the range check before t is used to rebuild the text.
    int t = line.size() > 16 ? line[16] - '0' : -1;
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    // Letter and length both depend on the thread: thread 2 writes 42 times "c". Mixed entries
    // therefore cannot match.
    EXPECT_EQ(line, "entry of thread " + std::to_string(t) + " " + std::string(40 + t, 'a' + t));
    ++lines;
    pos = end + 1;
  }
  // 6 threads with 150 entries each must leave 900 lines; this catches entries that were
  // overwritten without damaging another line.
  EXPECT_EQ(lines, static_cast<size_t>(threads * each));
}

TEST(MakeDirs, CreatesEveryMissingLevelAndRefusesAFileInTheWay) {
  fs::path dir = freshDir("dirs");
  fs::path deep = dir / fsPath("eins/zwei ✓/drei");
  // None of the three levels exists yet, so one call has to create them from the top down.
  ASSERT_TRUE(makeDirs(text(deep), 0755));
  EXPECT_TRUE(fs::is_directory(deep));
  ASSERT_TRUE(makeDirs(text(deep), 0755));  // again: nothing to do

  writeFile(dir / "file", "x");
  // "file" is a regular file where a folder is needed. The check on the message fixes only the
  // operation, not which level is reported.
  auto st = makeDirs(text(dir / "file" / "below"), 0755);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text().rfind("mkdir ", 0), 0u) << st.error().text();
}

// Wine takes plain paths of any length, so only the form itself can show that a long path
// would reach Windows' file functions.
TEST(WidePath, APathTooLongForThePlainFormBecomesTheFullExtendedForm) {
  // Long enough to pass MAX_PATH (260) with a short path around it: "C:\a\" plus 250 plus "\f.txt"
  // makes 261.
  const std::string longPart(250, 'x');
  struct {
    const char* what;
    std::string in;
    // The extended form switches off Windows' own path clean-up, so it must be done beforehand:
    // "C:\a/./b\..\" becomes "C:\a\". A share swaps its leading "\\" for "\\?\UNC\". A path
    // already extended keeps even its final "\.", because there the dot is an ordinary name.
    std::wstring want;
  } cases[] = {
      {"short: unchanged", "C:\\Spiele/ä.txt", L"C:\\Spiele/\u00e4.txt"},
      {"long: full, backslashes, dots resolved", "C:\\a/./b\\..\\" + longPart + "/f.txt",
       L"\\\\?\\C:\\a\\" + std::wstring(250, L'x') + L"\\f.txt"},
      {"a long share", "\\\\server\\share\\" + longPart,
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'x')},
      {"already extended: unchanged", "\\\\?\\C:\\" + longPart + "\\.",
       L"\\\\?\\C:\\" + std::wstring(250, L'x') + L"\\."},
  };
  for (const auto& c : cases) {
    auto w = widePath("open", c.in);
    ASSERT_TRUE(w) << c.what;
    EXPECT_EQ(*w, c.want) << c.what;
  }
  // Wide functions stop at the first NUL and would open "C:\a" instead, so such a name has to be
  // refused. The first argument supplies the operation named in the error.
  auto nul = widePath("open", "C:\\a" + std::string(1, '\0') + "b");
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text().rfind("open C:\\a", 0), 0u) << nul.error().text();
}

}  // namespace
