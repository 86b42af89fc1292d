// Codec blocks made with zlib's own calls, independent of ZLibCodec: one deflate stream (window
// 15, memory level 8, default strategy), each block the 8-byte header followed by one deflate
// call's output with a sync flush.
#ifndef TESTS_ZORBEL_ZLIB_ZLIBTESTBLOCKS_H
#define TESTS_ZORBEL_ZLIB_ZLIBTESTBLOCKS_H

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

inline void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

class IndependentDeflater {
 public:
  explicit IndependentDeflater(int level) {
    if (deflateInit2(&mStream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
  }
  ~IndependentDeflater() { deflateEnd(&mStream); }

  /** A block of raw; standAlone resets the stream first and marks the block 'zlic'. statedLength
   *  overrides the raw length written into the header (for refusal tests). */
  std::vector<uint8_t> Block(const std::vector<uint8_t>& raw, bool standAlone = false, int64_t statedLength = -1) {
    if (standAlone) deflateReset(&mStream);
    std::vector<uint8_t> out;
    PutLE32(out, standAlone ? 0x7A6C6963 : 0x7A6C6962);
    PutLE32(out, statedLength >= 0 ? uint32_t(statedLength) : uint32_t(raw.size()));
    std::vector<uint8_t> room(deflateBound(&mStream, raw.size()) + 64);
    mStream.next_in = const_cast<Bytef*>(raw.data());
    mStream.avail_in = uInt(raw.size());
    mStream.next_out = room.data();
    mStream.avail_out = uInt(room.size());
    if (deflate(&mStream, Z_SYNC_FLUSH) != Z_OK || mStream.avail_in != 0) throw std::runtime_error("deflate");
    out.insert(out.end(), room.begin(), room.begin() + (room.size() - mStream.avail_out));
    return out;
  }

 private:
  z_stream mStream = {};
};

/** Compressible bytes that differ with the seed. */
inline std::vector<uint8_t> SampleBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  const std::string words = "fader mute solo gain pan aux bus eq comp gate ";
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(words[(i * 7 + seed) % words.size()] + ((i / 97 + seed) % 3));
  return v;
}

}  // namespace testsupport

#endif
