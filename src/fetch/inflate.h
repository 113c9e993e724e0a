#pragma once
// Deflated data inflated whole, in one call, into a buffer of the size it declares: for entries
// small enough to hold in memory, which then need no stream between the archive and the file.
#include <cstddef>
#include <memory>
#include <string_view>

namespace trellic {

class wholeInflater {
 public:
  wholeInflater();
  ~wholeInflater();
  wholeInflater(const wholeInflater&) = delete;
  wholeInflater& operator=(const wholeInflater&) = delete;

  enum class outcome {
    whole,    // the data ended within the room given
    more,     // it goes on past the room
    damaged,  // it is no valid deflated data, or it is cut short
  };
  struct result {
    outcome how = outcome::damaged;
    std::size_t size = 0;  // the bytes written at `out`
  };
  // Inflates the raw deflated data `in` into the `room` bytes at `out`.
  result run(std::string_view in, char* out, std::size_t room);

 private:
  struct state;
  std::unique_ptr<state> s_;
};

// The CRC-32 of `data`, as zip archives record it.
unsigned long crcOf(std::string_view data);

}  // namespace trellic
