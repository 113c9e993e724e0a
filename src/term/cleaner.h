#pragma once
// Turns terminal output back into plain text: cursor-forward sequences become blanks, moves to
// column 1 of a row become line feeds, every other escape sequence goes, and CR LF becomes LF.
// A lone CR stays: the reader treats it as a return to the start of the line.
//
// The result is that of four replace-all passes over the text, one after another: cursor-forward
// sequences, then moves to a line start, then every escape sequence, then CR LF. A pass can make
// text that a later pass matches (a cursor-forward of 0 inside a move, blanks inside a window
// title), so the cleaning reads each sequence as every pass that may still match it would read it,
// and keeps that state from one chunk to the next.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace term {

// The cleaning of one complete piece of text. Never fails; what it does not recognise passes
// through unchanged.
std::string Clean(std::string_view s);

namespace detail {

// A real terminal stops the cursor at its right margin, so one cursor-forward sequence never
// gives more blanks than the terminal has columns.
inline constexpr std::size_t maxBlanks = 250;
// A held-back end is at most this long; a longer unfinished sequence passes through as text.
inline constexpr std::size_t maxHeld = 255;

// How far an escape sequence has come, as the earliest pass that may still match it reads it.
struct Reading {
  enum class Kind : std::uint8_t {
    esc,      // ESC alone
    digits,   // ESC "[" and digits: a cursor-forward or a move to a line start
    semi,     // ESC "[" digits ";": a move to a line start
    semiOne,  // ESC "[" digits ";1": a move to a line start
    params,   // a control sequence's parameter bytes
    inters,   // a control sequence's intermediate bytes
    title,    // an operating-system command's body
    charset,  // a character-set designation before its last byte
    // A control sequence that no pass can match any more, as a parameter byte came after an
    // intermediate one, but that still looks unfinished: it is held back until a byte outside
    // 0x20 to 0x3F shows that it has ended, and dropped when the stream ends first.
    broken,
  };
  Kind kind = Kind::esc;
  // The earliest pass still reading it: 1 cursor-forward, 2 move to a line start, 3 any sequence.
  // Passes before it have given up and handed its bytes on unchanged.
  std::uint8_t pass = 1;
  bool digits = false;      // digits followed ESC "["
  bool nested = false;      // a sequence inside it has been replaced
  std::uint16_t count = 0;  // the digits' value, saturated just above maxBlanks
};

// An escape sequence whose end has not arrived yet.
struct OpenSequence {
  Reading r;
  std::uint64_t start = 0;  // offset of its ESC in the stream
  // Its bytes as the pass reading it received them, once they are no longer a plain stretch of
  // the chunk being cleaned.
  bool copied = false;
  std::string text;
};

// Up to three sequences are open at once, each inside the one before it and read by a later pass:
// an ESC that arrives inside a sequence starts a new one for the cursor-forward pass, while the
// passes after it still wait to see what that pass hands them.
struct CleanerState {
  std::array<OpenSequence, 3> open;
  std::uint8_t depth = 0;
  bool cr = false;  // a CR waits to see whether an LF follows
  std::uint64_t crAt = 0;
  std::uint64_t offset = 0;  // bytes of the stream taken so far
  // The first bytes of a UTF-8 character cut off at the end of the last chunk.
  std::array<char, 3> partial{};
  std::uint8_t partialLen = 0;
};

}  // namespace detail

// Cleans a stream that arrives in chunks of any size. A sequence, a CR LF pair or a UTF-8
// character split between two chunks is held back until the next chunk completes it. One
// Cleaner serves one stream; a default-constructed one is ready.
//
// Chunked cleaning equals whole cleaning: however the stream is cut, the joined results of Clean
// and Flush are exactly Clean of the joined text, also where sequences nest (a cursor-forward
// inside a move, a move inside a window title), as long as nothing unfinished outgrows maxHeld.
// That is more than a plain hold-back gives. Holding back an unfinished sequence and reading it
// again with the next chunk is right only while one reading decides a sequence; here a later
// pass reads what an earlier one made, so an inner sequence replaced in one chunk changes how the
// outer one, completed in the next, is read. The Cleaner therefore keeps, for each open sequence,
// how every pass still reading it has read it so far (detail::CleanerState), takes every byte
// once, and a cut anywhere, even between an inner sequence and the one around it, leaves the
// state that reading straight on would have. The tests compare every cut, and byte by byte,
// with the whole.
class Cleaner {
 public:
  // The cleaned text of everything that is complete so far. Most output is plain text, which
  // comes back as the chunk itself (less a character cut off at its end) rather than a copy:
  // the text stays valid while the chunk lives and until the next call on this Cleaner.
  std::string_view Clean(std::string_view chunk);
  // At the end of the stream: what is still held back, minus an unfinished sequence and a
  // trailing CR. The Cleaner is empty afterwards.
  std::string Flush();
  // How many bytes of the stream are held back now; never more than maxHeld.
  std::size_t Held() const;

 private:
  detail::CleanerState st;
  std::string cleaned;  // what the last call returned, when it is not the chunk itself
};

}  // namespace term
