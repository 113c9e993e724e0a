#pragma once
// Turns terminal output back into plain text: cursor-forward sequences become blanks, moves to
// column 1 of a row become line feeds, every other escape sequence goes, and CR LF becomes LF.
// A lone CR stays: the reader treats it as a return to the start of the line.
#include <cstddef>
#include <string>
#include <string_view>

namespace term {

// The cleaning of one complete piece of text. Never fails; what it does not recognise passes
// through unchanged.
std::string Clean(std::string_view s);

// Cleans a stream that arrives in chunks of any size. A sequence, a CR LF pair or a UTF-8
// character split between two chunks is held back until the next chunk completes it, so the
// joined results read as the cleaning of the joined chunks. One Cleaner serves one stream;
// a default-constructed one is ready.
class Cleaner {
 public:
  // The cleaned text of everything that is complete so far.
  std::string Clean(std::string_view chunk);
  // At the end of the stream: what is still held back, minus an unfinished sequence and a
  // trailing CR. The Cleaner is empty afterwards.
  std::string Flush();

 private:
  // Never longer than 255 bytes.
  std::string tail;
};

namespace detail {

// A real terminal stops the cursor at its right margin, so one cursor-forward sequence never
// gives more blanks than the terminal has columns.
inline constexpr std::size_t maxBlanks = 250;
// A held-back end is at most this long; a longer unfinished sequence passes through as text.
inline constexpr std::size_t maxHeld = 255;

// The same result as Clean, made by four plain passes over the text one after another. Clean
// itself makes one pass and falls back to this where the passes would feed into each other.
std::string cleanByPasses(std::string_view s);

// The length of the part of `s` that can be cleaned now; the rest waits for more input.
std::size_t unfinished(std::string_view s);

// Whether the sequence that starts with the ESC at the front of `e` has ended.
bool escapeEnds(std::string_view e);

}  // namespace detail
}  // namespace term
