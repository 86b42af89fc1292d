// zorbel::DirectOutputDoor: lets one thread write Messages straight to the TCP stream of a session
// that lives on another thread's event loop, while that session holds nothing to write.
//
// A worker's owner hands its Messages to the worker's thread, which gives them to a session that
// writes them at its loop's next turn: each write waits for the thread to wake up before it is
// sent. Through the door the owner writes a Message itself, framed as a plain MessageIOGateway
// frames it, when the session's thread has left the door open. The thread opens it only while it
// holds nothing to write to that socket and nothing the owner handed over is still on its way,
// and closes it before it writes anything of its own. So the owner's Messages and the thread's
// own go out whole and in the order they were written, and never from two threads at once: the
// owner writes under the door's lock, and the thread closes the door under the same lock.
//
// While the door is closed the owner hands each Message over as before (its own hand-over, called
// under the lock, so that the thread cannot open the door between the owner's look and the
// hand-over). A write that the socket takes only in part leaves the frame with the door, which
// closes; the thread takes it (TakeRemainder) before it writes anything else to that socket, and
// the owner wakes the thread for it.
//
//   Owner:   door.Write(msg, [&](const MessageRef& m) { return HandOver(m); }, [&] { WakeThread(); });
//   Thread:  door.Close() before writing, then TakeRemainder (also when woken); when it holds
//            nothing to write: door.TryOpen(socket, [&] { return NothingHandedOverWaits(); });
//            door.Detach() when the connection goes.
//
// Shared by the owner and the session's thread; every operation runs under the door's lock, which
// the owner holds for a send that never waits.
#ifndef ZORBEL_IOGATEWAY_DIRECTOUTPUTDOOR_H
#define ZORBEL_IOGATEWAY_DIRECTOUTPUTDOOR_H

#include "message/Message.h"
#include "system/Mutex.h"
#include "util/ByteBuffer.h"
#include "util/Socket.h"

namespace zorbel {

class DirectOutputDoor {
 public:
  /** Larger Messages are handed over: the owner's thread frames and sends only small ones, and
   *  keeps no large frame buffer. */
  static constexpr uint32 kMaxDirectFlatSize = 64 * 1024;
  /** A frame buffer that grew beyond this is let go once its frame is written. */
  static constexpr uint32 kMaxKeptFrameBytes = 16 * 1024;

  DirectOutputDoor();
  ~DirectOutputDoor();
  DirectOutputDoor(const DirectOutputDoor&) = delete;
  DirectOutputDoor& operator=(const DirectOutputDoor&) = delete;

  // ---- The owner

  /** Writes msg to the socket when the door is open; otherwise (also when the socket took none of
   *  it, or msg is larger than kMaxDirectFlatSize) closes the door and answers handOver(msg). When
   *  the socket took only part of the frame, the rest waits for the session's thread and wake() is
   *  called to fetch it. Both callbacks run under the door's lock. A null msg is always handed
   *  over. */
  template <class H, class W>
  status_t Write(const MessageRef& msg, H&& handOver, W&& wake) {
    MutexGuard guard(mLock);
    if (mOpen && msg()) {
      const WriteResult written = WriteWhileOpen(*msg());
      if (written == WriteResult::kWhole) return kOK;
      if (written == WriteResult::kInPart) {
        wake();
        return kOK;
      }
    }
    return handOver(msg);
  }

  /** Closes the door and answers handOver(msg) (under the door's lock): for a Message the session's
   *  thread must see first, or that is not to be written as it is. */
  template <class H>
  status_t HandOver(const MessageRef& msg, H&& handOver) {
    MutexGuard guard(mLock);
    mOpen = false;
    return handOver(msg);
  }

  // ---- The session's thread

  /** Closes the door: the owner hands its Messages over from now on. */
  void Close();
  /** Closes the door and lets the socket go (its connection is over): the door holds no reference
   *  that would keep it open, nor the rest of a frame begun on it. */
  void Detach();

  /** Opens the door for writes to socket when nothingHandedOver() (called under the lock) holds;
   *  the caller holds nothing to write to socket. Owner writes are pushed out at once when Nagle's
   *  algorithm is on for the socket (as the thread's own writes are flushed). True when open. */
  template <class P>
  bool TryOpen(const ConstSocketRef& socket, P&& nothingHandedOver) {
    MutexGuard guard(mLock);
    if (mOpen) return true;
    if ((socket() == nullptr) || mRemainder() || !nothingHandedOver()) return false;
    Adopt(socket);
    mOpen = true;
    return true;
  }

  /** The frame of an owner write that the socket took only in part (the door is closed since),
   *  and how many of its bytes went: the rest must go before anything else. Null when none. */
  ByteBufferRef TakeRemainder(uint32& retBytesWritten);

  bool IsOpen() const;
  /** Owner writes since construction that the socket took whole, and that it took only in part. */
  uint64 GetNumWholeWrites() const;
  uint64 GetNumPartWrites() const;

 private:
  enum class WriteResult { kWhole, kInPart, kNone };

  /** Frames and sends msg; kInPart keeps the frame as the remainder; anything but kWhole closes. */
  WriteResult WriteWhileOpen(const Message& msg);
  /** Takes socket over for the writes to come (asking for its Nagle setting when it is new). */
  void Adopt(const ConstSocketRef& socket);

  mutable Mutex mLock;
  bool mOpen;
  ConstSocketRef mSocket;          // the socket written to while open; kept until another is adopted
  bool mPushAfterWrite;            // Nagle's algorithm is on for mSocket
  ByteBufferRef mFrame;            // the owner's frame buffer, kept for the next write
  ByteBufferRef mRemainder;        // a frame written in part, for the session's thread
  uint32 mRemainderBytesWritten;   // of mRemainder
  uint64 mNumWholeWrites;
  uint64 mNumPartWrites;
};

}  // namespace zorbel

#endif
