/*
 * Checks the one-shot term::Clean and the streaming term::Cleaner against expected texts and
 * against each other. One table of inputs serves both: the first test cleans each input whole, the
 * second cuts it at each position and also feeds it byte by byte. Other tests fix what is held
 * back between chunks, when a result points into the caller's own chunk, and how long an
 * unfinished sequence may wait. The random tests then compare different splits of the same input,
 * and the last test covers the byte-order helpers.
 */
#include "term/cleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "term/bytes.h"
#include "term/visible.h"

namespace {

using namespace std::string_literals;
using term_test::visible;

// Feeds `parts` through one Cleaner, in order, then flushes it.
std::string stream(const std::vector<std::string>& parts) {
  term::Cleaner c;
  std::string out;
  // Each result is appended before the next Clean call, so no view is read after a later call may
  // have changed what it points to.
  for (const auto& p : parts) out += c.Clean(p);
  return out + c.Flush();
}

struct Case {
  // Printed with a failure, to tell which row of the table went wrong.
  const char* what;
  std::string in;
  std::string want;
};

const std::vector<Case>& cases() {
  // Some literals are broken after \x07 because a following "b" is a hex digit and would become
  // part of the escape. In the nested rows the inner sequence is replaced first: in ESC [5 ESC [0C
  // ;1H the forward move of 0 vanishes, which leaves ESC [5;1H, a move to a line start, and that
  // becomes a line feed. A forward move gives at most 250 spaces, however large its count.
  static const std::vector<Case> all = {
      {"cursor forward 5", "a\x1b[5Cb", "a     b"},
      {"cursor forward without count", "a\x1b[Cb", "a b"},
      {"cursor forward 0", "a\x1b[0Cb", "ab"},
      {"cursor forward with leading zero", "a\x1b[03Cb", "a   b"},
      {"cursor forward far beyond the margin", "a\x1b[99999999999999999999999Cb",
       "a" + std::string(250, ' ') + "b"},
      {"move to row 7 column 1", "a\x1b[7;1Hb", "a\nb"},
      {"move home without numbers", "a\x1b[Hb", "ab"},
      {"move to row 7 column 5", "a\x1b[7;5Hb", "ab"},
      {"window title ended by BEL",
       "a\x1b]0;build: 3/7\x07"
       "b",
       "ab"},
      {"window title ended by ESC backslash", "a\x1b]0;build: 3/7\x1b\\b", "ab"},
      {"hide cursor", "a\x1b[?25lb", "ab"},
      {"256-colour foreground", "a\x1b[38;5;208mb", "ab"},
      {"erase to end of line", "a\x1b[Kb", "ab"},
      {"ASCII character set", "a\x1b(Bb", "ab"},
      {"keypad mode", "a\x1b=b", "ab"},
      {"CR LF", "a\r\nb", "a\nb"},
      {"lone CR", "a\rb", "a\rb"},
      {"ESC question mark stays", "a\x1b?b", "a\x1b?b"},
      {"ESC backquote stays", "a\x1b`b", "a\x1b`b"},
      {"a cursor move completes a sequence opened before it", "a\x1b[\x1b[Cnb", "ab"},
      {"a cursor move inside a window title",
       "a\x1b]0;x\x1b[5Cy\x07"
       "b",
       "ab"},
      {"a cursor-forward of 0 inside a move to a line start", "a\x1b[5\x1b[0C;1Hb", "a\nb"},
      {"a move to a line start inside a window title",
       "a\x1b]0;x\x1b[3;1Hy\x07"
       "b",
       "ab"},
      {"a CR inside a window title, then an LF", "a\r\x1b]0;x\r\x07\nb", "a\nb"},
      {"UTF-8 text", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80!",
       "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80!"},
      {"a redrawn screen",
       "\x1b[?25l\x1b[2J\x1b[m\x1b[H[1/3] Fetching\x1b[5Cdone\r\n\x1b[3;1H[2/3]\x1b[1CBuilding "
       "\x1b[32m\xe2\x9c\x93\x1b[m\x1b[K\r\n\x1b]0;setup\x07\x1b[?25h",
       "[1/3] Fetching     done\n\n[2/3] Building \xe2\x9c\x93\n"},
  };
  return all;
}

TEST(Clean, GivesThePlainTextOfEachKindOfSequence) {
  for (const auto& c : cases()) {
    EXPECT_EQ(visible(term::Clean(c.in)), visible(c.want)) << c.what;
  }
}

TEST(Cleaner, GivesTheSameTextWhereverTheChunksSplit) {
  for (const auto& c : cases()) {
    // The cut runs from 0 up to and including the size, so an empty first chunk and an empty last
    // chunk are tried too.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      EXPECT_EQ(visible(stream({c.in.substr(0, cut), c.in.substr(cut)})), visible(c.want))
          << c.what << ", split at " << cut;
    }
    std::vector<std::string> bytes;
    // Builds a string of one character: the 1 is the count and b the character.
    for (char b : c.in) bytes.emplace_back(1, b);
    EXPECT_EQ(visible(stream(bytes)), visible(c.want)) << c.what << ", byte by byte";
  }
}

TEST(Cleaner, HoldsBackOnlyWhatTheNextChunkMayComplete) {
  struct Step {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::string> want;  // one result per chunk, then the flush
  };
  // What is held depends on whether more bytes could still matter. E0 80 can begin no UTF-8
  // character, so it is given out at once, while E2 82 waits for a third byte. In the row with two
  // ESCs, the first is followed by another ESC and is given out as text, and only the second
  // starts something that may continue. In the title row the next chunk removes ESC [0C, which
  // joins ESC [5 to ;1H inside the title, so nothing of the title could be given out earlier.
  const std::vector<Step> steps = {
      {"colour split in its parameters", {"ab\x1b[3", "1mcd"}, {"ab", "cd", ""}},
      {"CR at the end, LF next", {"x\r", "\ny"}, {"x", "\ny", ""}},
      {"three-byte character split after two bytes",
       {"a\xe2\x82",
        "\xac"
        "b"},
       {"a",
        "\xe2\x82\xac"
        "b",
        ""}},
      {"invalid beginning of a character is not held", {"a\xe0\x80", "b"}, {"a\xe0\x80", "b", ""}},
      {"lone ESC at the end, then the stream ends", {"ab\x1b"}, {"ab", ""}},
      {"ESC question mark at the end is not held", {"ab\x1b?"}, {"ab\x1b?", ""}},
      {"unfinished title at the end of the stream", {"ab\x1b]0;tit"}, {"ab", ""}},
      {"CR at the end of the stream", {"ab\r"}, {"ab", ""}},
      {"incomplete character at the end of the stream", {"a\xe2\x82"}, {"a", "\xe2\x82"}},
      {"plain text", {"hello, world 123"}, {"hello, world 123", ""}},
      {"title split between its ESC and backslash", {"a\x1b]0;t\x1b", "\\b"}, {"a", "b", ""}},
      {"CR and a cursor sequence, LF next", {"a\r\x1b[?25h", "\nb"}, {"a", "\nb", ""}},
      {"an ESC that no sequence can follow any more is text", {"a\x1b\x1b[5;"}, {"a\x1b", ""}},
      {"a title waits while what follows may still become a line feed",
       {"a\x1b]0;x\x1b[5\x1b",
        "[0C;1H\x07"
        "b"},
       {"a", "b", ""}},
      {"a control sequence that can no longer end but looks unfinished waits",
       {"a\x1b[ 1", "2x"},
       {"a", "\x1b[ 12x", ""}},
      {"and is dropped when the stream ends", {"a\x1b[ 1"}, {"a", ""}},
  };
  for (const auto& s : steps) {
    term::Cleaner c;
    std::vector<std::string> got;
    for (const auto& chunk : s.chunks) got.push_back(visible(c.Clean(chunk)));
    // Flush comes last, so `want` is one longer than `chunks`. Unfinished sequences and a final CR
    // vanish here, but the bytes of an incomplete character come out unchanged.
    got.push_back(visible(c.Flush()));
    std::vector<std::string> want;
    for (const auto& w : s.want) want.push_back(visible(w));
    EXPECT_EQ(got, want) << s.what;
  }
}

// Plain text is handed on as the chunk itself, not as a copy; text that has to be changed, or
// joined with what an earlier chunk held back, is the Cleaner's own.
TEST(Cleaner, HandsPlainChunksOnWithoutACopy) {
  term::Cleaner c;
  const std::string plain = "make[2]: Entering directory '/src'\n";
  std::string_view got = c.Clean(plain);
  EXPECT_EQ(got, plain);
  // Equal text would not prove that nothing was copied; the equal address does.
  EXPECT_EQ(got.data(), plain.data());

  const std::string cut = "caf\xc3";  // ends inside a two-byte character
  got = c.Clean(cut);
  EXPECT_EQ(got, "caf");
  // A shortened result is still a view of the chunk: the text before the held byte needs no
  // change.
  EXPECT_EQ(got.data(), cut.data());
  EXPECT_EQ(c.Held(), 1u);

  const std::string rest = "\xa9 ok\n";
  got = c.Clean(rest);
  EXPECT_EQ(visible(got), visible("\xc3\xa9 ok\n"));
  // The held C3 and the new A9 lie in different chunks, so the joined text cannot be a view of
  // `rest`.
  EXPECT_NE(got.data(), rest.data());

  const std::string coloured = "\x1b[31mred\x1b[0m\n";
  EXPECT_EQ(c.Clean(coloured), "red\n");
  got = c.Clean(plain);
  // After a chunk that had to be changed, with nothing held back, plain text is again passed on
  // without a copy.
  EXPECT_EQ(got.data(), plain.data());
  EXPECT_EQ(c.Flush(), "");
}

TEST(Cleaner, PassesAnUnfinishedSequenceOf256BytesOrMoreThrough) {
  // The introducer takes 4 bytes, and 252 more make 256. At that length the sequence is given out
  // as text, and the empty flush shows that no part of it was kept.
  std::string title = "\x1b]0;" + std::string(252, 't');  // 256 bytes from the ESC
  term::Cleaner c;
  EXPECT_EQ(c.Clean("a" + title), "a" + title);
  EXPECT_EQ(c.Flush(), "");

  // One byte less, 255 from the ESC, is still held. The BEL in the next chunk then ends the title,
  // which disappears, and only "z" is left.
  std::string shorter = title.substr(0, 255);
  term::Cleaner d;
  EXPECT_EQ(d.Clean("a" + shorter), "a");
  EXPECT_EQ(d.Clean("\x07z"), "z");
}

// The length of the part of `s` that a fresh Cleaner gives out at once.
std::size_t unfinished(const std::string& s) {
  term::Cleaner c;
  c.Clean(s);
  // Counts bytes of input, not of output. For "ab" followed by ESC [12m the result is 7, although
  // the cleaned text is only "ab", because the finished sequence is no longer held.
  return s.size() - c.Held();
}

TEST(Cleaner, UnfinishedFollowsTheHoldBackRules) {
  EXPECT_EQ(unfinished("ab\x1b[12"), 2u);
  EXPECT_EQ(unfinished("ab\x1b[12m"), 7u);
  EXPECT_EQ(unfinished("ab\x1b("), 2u);
  EXPECT_EQ(unfinished("ab\x1b(B"), 5u);
  EXPECT_EQ(unfinished("ab\x1b]0;x"), 2u);
  EXPECT_EQ(unfinished("ab\x1b]0;x\x07"), 8u);
  EXPECT_EQ(unfinished("ab\r"), 2u);
  // Three of the character's four bytes are there, so all three wait: 5 bytes in, 3 held, 2 given
  // out.
  EXPECT_EQ(unfinished("ab\xf0\x9f\x98"), 2u);
  EXPECT_EQ(unfinished("ab\xf0\x9f\x98\x80"), 6u);
  EXPECT_EQ(unfinished("ab\xf5\x80"), 4u);  // 0xF5 begins no character
  EXPECT_EQ(unfinished("ab\xed\xa0"), 4u);  // a surrogate half
  // Continuation bytes with no lead byte before them can never become a character, so waiting
  // would be pointless.
  EXPECT_EQ(unfinished("\x80\x80\x80\x80"), 4u);
  EXPECT_EQ(unfinished(""), 0u);
}

TEST(Cleaner, GivesTheSameResultForEverySplitOfArbitraryBytes) {
  // ESC, the bracket, digits, CR and LF are repeated to make them more likely, so that random
  // strings form sequences often. The s suffix makes the literal a std::string.
  const std::string alphabet =
      "\x1b\x1b\x1b\x1b\x1b[[[[]];;;0000123456789\x07\r\r\r\n\n(*C1HHHmK?`=\\ a\x80\xc3\xa9\xe2\xff"s;
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 60);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += alphabet[pick(rng)];
    // The reference is a single chunk with its flush, not term::Clean, because a random input may
    // stop inside a sequence and the flush then decides what becomes of the rest.
    const std::string whole = stream({s});
    std::vector<std::string> bytes;
    for (char b : s) bytes.emplace_back(1, b);
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < s.size();) {
      // Pieces of 1 to 7 bytes, with the last one cut to what remains. The explicit type is needed
      // because the generator's result need not be std::size_t.
      std::size_t len = std::min<std::size_t>(rng() % 7 + 1, s.size() - at);
      parts.push_back(s.substr(at, len));
      at += len;
    }
    if (stream(bytes) != whole || stream(parts) != whole) {
      ADD_FAILURE() << "input " << visible(s) << "\n whole " << visible(whole) << "\n bytes "
                    << visible(stream(bytes)) << "\n parts " << visible(stream(parts));
      // One failing input is enough; going on could flood the report.
      break;
    }
  }
}

TEST(Cleaner, StreamsRealisticOutputLikeTheWholeTextInRandomChunks) {
  const std::vector<std::string> tokens = {"text",
                                           " ",
                                           "[3/9] step",
                                           "\r\n",
                                           "\r",
                                           "\n",
                                           "\x1b[31m",
                                           "\x1b[0m",
                                           "\x1b[38;5;12m",
                                           "\x1b[5C",
                                           "\x1b[C",
                                           "\x1b[0C",
                                           "\x1b[12;1H",
                                           "\x1b[4;7H",
                                           "\x1b[H",
                                           "\x1b[?25l",
                                           "\x1b[?25h",
                                           "\x1b[K",
                                           "\x1b[2J",
                                           "\x1b]0;title\x07",
                                           "\x1b]2;name\x1b\\",
                                           "\x1b(B",
                                           "\x1b=",
                                           "\x1b>",
                                           "\x1b?",
                                           "\xc3\xa9",
                                           "\xe2\x82\xac",
                                           "\xf0\x9f\x98\x80",
                                           "\t"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> token(0, tokens.size() - 1);
  std::uniform_int_distribution<std::size_t> count(1, 60);
  // Chunks have at most 9 bytes, so a sequence of 10, such as the 256-colour one, is always split.
  std::uniform_int_distribution<std::size_t> chunk(1, 9);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    for (std::size_t n = count(rng); n > 0; --n) s += tokens[token(rng)];
    // Without closing text the input could end in a CR, which the flush drops.
    s += "end";
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < s.size();) {
      std::size_t len = std::min(chunk(rng), s.size() - at);
      parts.push_back(s.substr(at, len));
      at += len;
    }
    // Here the reference is the one-shot function, so this test also ties the streaming result to
    // term::Clean.
    std::string want = term::Clean(s);
    std::string got = stream(parts);
    if (got != want) {
      ADD_FAILURE() << "input " << visible(s) << "\n want " << visible(want) << "\n  got "
                    << visible(got);
      break;
    }
  }
}

// The quick reading of a sequence's digits and of ";1" relies on this order on every processor.
TEST(ByteClasses, ReadWordsWithTheLowestAddressAsTheLowestByte) {
  const char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The byte at the lowest address, 1, has to end up as the lowest byte of the number, whatever
  // order the processor uses.
  EXPECT_EQ(bytes::loadLittle64(b), 0x0807060504030201u);
  EXPECT_EQ(bytes::loadLittle16(b), 0x0201u);
  // Checked while compiling, so an error in swapped stops the build. The second assertion requires
  // that swapping twice restores the value.
  static_assert(bytes::swapped(0x0102030405060708u) == 0x0807060504030201u);
  static_assert(bytes::swapped(bytes::swapped(0x00ff00ff12345678u)) == 0x00ff00ff12345678u);
}

}  // namespace
