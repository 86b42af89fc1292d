// orvacommon::MeterPacketInflater: inflates the meter data of compressed meter packets, one whole
// zlib stream per call, as zlib's uncompress does, but with one inflate state kept for the
// inflater's life: uncompress would set up and free zlib's state (about 40 KB) for every packet.
//
// zlib's memory comes through malloc of this library, made at the first call and kept; after that
// inflating allocates nothing. Belongs to one packet receiver, used on its thread only.
#ifndef ORVACOMMON_MCAST_METERPACKETINFLATER_H
#define ORVACOMMON_MCAST_METERPACKETINFLATER_H

#include <zlib.h>

#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"

namespace orvacommon {

class MeterPacketInflater : private zorbel::NotCopyable {
 public:
  MeterPacketInflater() : mStreamReady(false), mStream() {}
  ~MeterPacketInflater();

  /** Inflates the one zlib stream in the numIn bytes at in (bytes after its end are ignored) into
   *  at most outRoom bytes at out. Answers zlib's result the way uncompress gives it: Z_OK, and the
   *  inflated length in outLength; Z_BUF_ERROR when the data would not fit; Z_DATA_ERROR for
   *  corrupt or truncated data; Z_MEM_ERROR when the state could not be had. outLength is the
   *  number of bytes written in every case. */
  int Inflate(const zorbel::uint8* in, zorbel::uint32 numIn, zorbel::uint8* out, zorbel::uint32 outRoom,
              zorbel::uint32& outLength);

 private:
  bool mStreamReady;
  z_stream mStream;
};

}  // namespace orvacommon

#endif
