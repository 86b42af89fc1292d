// zorbel::DataIO: the byte-stream interface that sessions, gateways and the file logger use.
//
// A DataIO reads and writes bytes and names the sockets an event loop must wait on. It is shared
// by reference (a session and its gateway hold the same one) and never copied. Used by one thread
// at a time; implementations take no lock. Results report failure by value: -1 from Read/Write,
// a null socket reference from the select-socket queries.
#ifndef ZORBEL_DATAIO_DATAIO_H
#define ZORBEL_DATAIO_DATAIO_H

#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"
#include "util/ByteRange.h"
#include "util/RefCount.h"
#include "util/Socket.h"

namespace zorbel {

class DataIO : public RefCountable, private NotCopyable {
 public:
  DataIO() = default;
  ~DataIO() override = default;

  /** Reads up to size bytes: the count read, 0 when nothing can be read now, -1 on error or at the
   *  end of the stream. */
  virtual int32 Read(void* buffer, uint32 size) = 0;

  /** Writes up to size bytes: the count taken, 0 when nothing can be written now, -1 on error. */
  virtual int32 Write(const void* buffer, uint32 size) = 0;

  /** Writes the ranges in order as one stream of bytes, as far as they go: the count taken (a
   *  short count ends inside some range), 0 when nothing can be written now, -1 on error. A stream
   *  that can hand several ranges to its channel in one call overrides this; by default each range
   *  is one Write, stopping at the first that takes less than it was given. */
  virtual int32 WriteGather(const ByteRange* ranges, uint32 numRanges);

  /** Microseconds that queued output may make no progress before the connection is given up;
   *  kNever by default. */
  virtual uint64 GetOutputStallLimit() const { return kNever; }

  /** Pushes out output that the channel holds back. */
  virtual void FlushOutput() = 0;

  /** Closes the underlying handle; later reads and writes fail. */
  virtual void Shutdown() = 0;

  /** The socket to wait on for readability / writability; a null reference when there is none. */
  virtual const ConstSocketRef& GetReadSelectSocket() const = 0;
  virtual const ConstSocketRef& GetWriteSelectSocket() const = 0;

  /** A status query that no stream of this system implements: kUnimplemented. */
  virtual status_t QueryStatus() const { return kUnimplemented; }

  /** True when the stream holds output of its own still to be written, so the event loop should
   *  wait for writability even when the gateway has nothing to send. */
  virtual bool HasBufferedOutput() const { return false; }

  /** Writes such held output; called when the write socket is ready. */
  virtual void WriteBufferedOutput() {}
};

typedef Ref<DataIO> DataIORef;

}  // namespace zorbel

#endif
