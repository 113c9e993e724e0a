#include <libdeflate.h>

#include "fetch/inflate.h"

namespace trellic {

// libdeflate inflates a whole buffer at once, about twice as fast as zlib's stream; it needs the
// output's size bounded beforehand, which the entries read whole always have.
struct wholeInflater::state {
  struct freer {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
  };
  std::unique_ptr<libdeflate_decompressor, freer> d{libdeflate_alloc_decompressor()};
};

wholeInflater::wholeInflater() : s_(std::make_unique<state>()) {}

wholeInflater::~wholeInflater() = default;

wholeInflater::result wholeInflater::run(std::string_view in, char* out, std::size_t room) {
  if (!s_->d) return {};
  std::size_t made = 0;
  switch (libdeflate_deflate_decompress(s_->d.get(), in.data(), in.size(), out, room, &made)) {
    case LIBDEFLATE_SUCCESS:
      return {outcome::whole, made};
    // What it wrote before it ran out of room is not told: the room is full.
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return {outcome::more, room};
    default:
      return {outcome::damaged, 0};
  }
}

unsigned long crcOf(std::string_view data) {
  return libdeflate_crc32(0, data.data(), data.size());
}

}  // namespace trellic
