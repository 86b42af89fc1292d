/*
 * Finds a stream's length by moving its position; if the seek back fails, the position may stay at
 * the end.
 */
#include "dataio/SeekableDataIO.h"

namespace zorbel {

int64 SeekableDataIO::GetLength() {
  const int64 saved = GetPosition();
  if (saved < 0 || Seek(0, IO_SEEK_END).IsError()) return -1;
  const int64 length = GetPosition();
  return Seek(saved, IO_SEEK_SET).IsOK() ? length : -1;
}

}  // namespace zorbel
