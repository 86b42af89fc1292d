// zorbel::SeekableDataIO: a DataIO with a position (files).
//
// DataIO is a virtual base, so that one object has a single stream part however its interfaces are
// combined. Used by one thread at a time.
#ifndef ZORBEL_DATAIO_SEEKABLEDATAIO_H
#define ZORBEL_DATAIO_SEEKABLEDATAIO_H

#include "dataio/DataIO.h"

namespace zorbel {

/** The whence argument of Seek. */
enum : int32 {
  IO_SEEK_SET = 0,  // from the start
  IO_SEEK_CUR = 1,  // from the current position
  IO_SEEK_END = 2,  // from the end
};

class SeekableDataIO : public virtual DataIO {
 public:
  /** Moves the position by offset bytes from the place whence names. */
  virtual status_t Seek(int64 offset, int32 whence) = 0;

  /** The current position, -1 when it cannot be had. */
  virtual int64 GetPosition() const = 0;

  /** The stream's length: seeks to the end and back to where it was. -1 when the position is
   *  unknown or either seek fails. */
  virtual int64 GetLength();
};

typedef Ref<SeekableDataIO> SeekableDataIORef;

}  // namespace zorbel

#endif
