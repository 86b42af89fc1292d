// Reading a whole stream into a byte buffer: kept apart from ByteBuffer.cpp so that the buffer
// itself does not depend on the stream interfaces.
#include "util/ByteBuffer.h"

// The stream interfaces come with the file and socket streams; until they are part of the
// library the function is left out (nothing can call it without a stream to give).
#if __has_include("dataio/SeekableDataIO.h")
#include "dataio/SeekableDataIO.h"
#define ZORBEL_HAS_SEEKABLE_DATAIO 1
#elif __has_include("dataio/DataIO.h")
#include "dataio/DataIO.h"
#define ZORBEL_HAS_SEEKABLE_DATAIO 1
#endif

#ifdef ZORBEL_HAS_SEEKABLE_DATAIO

namespace zorbel {

ByteBufferRef ReadByteBufferFromDataIO(SeekableDataIO& stream) {
  const int64 total = stream.GetLength();
  if (total < 0) return ByteBufferRef();
  int64 position = stream.GetPosition();
  if (position < 0) position = 0;
  const int64 rest = total - position;
  if (rest < 0 || rest > int64(0xFFFFFFFF)) return ByteBufferRef();

  ByteBufferRef buffer = GetByteBufferFromPool(uint32(rest));
  if (buffer() == nullptr) return buffer;

  uint8* bytes = buffer()->GetBuffer();
  uint32 numRead = 0;
  while (numRead < uint32(rest)) {
    const int32 got = stream.Read(bytes + numRead, uint32(rest) - numRead);
    if (got < 1) break;
    numRead += uint32(got);
  }
  (void)buffer()->Resize(numRead, true);  // never grows, so it cannot fail
  return buffer;
}

}  // namespace zorbel
#endif
