#include "mcast/MeterPacketInflater.h"

#include <cstdlib>

namespace orvacommon {

using zorbel::uint32;
using zorbel::uint8;

namespace {

// zlib's state through this library's allocator, so that allocation counts see it too.
voidpf AllocateForZLib(voidpf, uInt items, uInt size) { return calloc(items, size); }
void FreeForZLib(voidpf, voidpf address) { free(address); }

}  // namespace

MeterPacketInflater::~MeterPacketInflater() {
  if (mStreamReady) (void)inflateEnd(&mStream);
}

int MeterPacketInflater::Inflate(const uint8* in, uint32 numIn, uint8* out, uint32 outRoom, uint32& outLength) {
  outLength = 0;
  if (!mStreamReady) {
    mStream = z_stream();
    mStream.zalloc = AllocateForZLib;
    mStream.zfree = FreeForZLib;
    const int ret = inflateInit(&mStream);
    if (ret != Z_OK) return ret;
    mStreamReady = true;
  } else if (inflateReset(&mStream) != Z_OK) {
    return Z_STREAM_ERROR;
  }

  mStream.next_in = const_cast<Bytef*>(in);
  mStream.avail_in = numIn;
  mStream.next_out = out;
  mStream.avail_out = outRoom;
  const int ret = inflate(&mStream, Z_FINISH);
  outLength = outRoom - mStream.avail_out;
  switch (ret) {
    case Z_STREAM_END: return Z_OK;
    case Z_NEED_DICT: return Z_DATA_ERROR;
    // No progress possible: either the room is full (the data is larger than allowed) or the
    // input ended before the stream did.
    case Z_BUF_ERROR: return (mStream.avail_out == 0) ? Z_BUF_ERROR : Z_DATA_ERROR;
    case Z_OK: return Z_BUF_ERROR;  // not expected with Z_FINISH; it did not finish either way
    default: return ret;
  }
}

}  // namespace orvacommon
