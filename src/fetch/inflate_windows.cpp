#include <zlib.h>

#include <limits>

#include "fetch/inflate.h"

namespace trellic {

// The Windows program's libraries have no libdeflate: zlib's stream inflates the whole buffer in
// one call instead.
struct wholeInflater::state {
  z_stream z{};
  bool ready = false;
};

wholeInflater::wholeInflater() : s_(std::make_unique<state>()) {
  // Raw deflate, as zip archives hold it: no zlib header, the largest window.
  s_->ready = inflateInit2(&s_->z, -MAX_WBITS) == Z_OK;
}

wholeInflater::~wholeInflater() {
  if (s_->ready) inflateEnd(&s_->z);
}

wholeInflater::result wholeInflater::run(std::string_view in, char* out, std::size_t room) {
  constexpr std::size_t most = std::numeric_limits<uInt>::max();
  if (!s_->ready || in.size() > most || room > most || inflateReset(&s_->z) != Z_OK) return {};
  z_stream& z = s_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = static_cast<uInt>(room);
  const int r = inflate(&z, Z_FINISH);
  const std::size_t made = room - z.avail_out;
  if (r == Z_STREAM_END) return {outcome::whole, made};
  // Out of room with the data going on; otherwise the input ran out before its end.
  if ((r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0) return {outcome::more, made};
  return {outcome::damaged, made};
}

unsigned long crcOf(std::string_view data) {
  return crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
}

}  // namespace trellic
