// zorbel::SteppedMessageReader: reads a flattened Message ('PM00') in steps of bounded work, so
// that a large body holding many nested Messages can be read over several turns of an event loop
// instead of in one call. What it reads, every refusal's status and every refusal's log line are
// those of Message::Unflatten over the same bytes: both read entries with the same code
// (MessageEntryReader).
//
// The Message and the Messages nested in it are read with an explicit stack of the Messages under
// way, one level per depth, never deeper than Message::Unflatten reads (kMaxMessageNestingDepth).
// A nested Message of up to maxBytesAtOnce bytes is read at once by Message::Unflatten, whose cost
// those bytes bound; a larger one is read as its own level, one entry at a time, and an entry of
// several nested Messages one of them at a time. So one step reads about maxBytesAtOnce bytes at
// most, and Continue returns once it has read its budget.
//
//   SteppedMessageReader reader;
//   reader.Begin(msg, bytes, numBytes);     // the bytes stay as they are until the read is over
//   bool done = false;
//   while (!done) {
//     if (reader.Continue(64 * 1024, done).IsError()) return;   // refused, and logged
//     ...                                                       // others' turn
//   }
//
// The reader holds the Message given to Begin, and the nested Messages it has read until it puts
// them into their fields, until the read is over. Used by one thread at a time.
#ifndef ZORBEL_MESSAGE_STEPPEDMESSAGEREADER_H
#define ZORBEL_MESSAGE_STEPPEDMESSAGEREADER_H

#include "message/MessageEntryReader.h"
#include "support/NotCopyable.h"

namespace zorbel {

class SteppedMessageReader : private NotCopyable {
 public:
  /** Nested Messages of up to this many bytes are read at once by default: a fraction of a
   *  millisecond of reading, however they are made up. */
  static constexpr uint32 kDefaultMaxBytesAtOnce = 64 * 1024;

  explicit SteppedMessageReader(uint32 maxBytesAtOnce = kDefaultMaxBytesAtOnce);
  ~SteppedMessageReader();

  /** Starts reading the numBytes at bytes into message, whose fields are removed first; a read
   *  under way is abandoned. */
  void Begin(const MessageRef& message, const uint8* bytes, uint32 numBytes);

  /** Reads on until about budgetBytes of the input are read (one step at least) or the Message is
   *  read: kOK, with retDone set once it is whole. A refusal ends the read, and is answered as
   *  Message::Unflatten answers it. Without a read under way: kOK and done. */
  status_t Continue(uint32 budgetBytes, bool& retDone);

  /** Whether a read is under way. */
  bool IsReading() const { return mNumLevels > 0; }

  /** Ends a read under way, letting go of what it read. */
  void Abandon();

 private:
  // One Message under way; the level of index k is at depth k + 1.
  struct Level {
    Message* message = nullptr;      // the Message given to Begin, or held
    MessageRef held;                 // a nested Message, until it goes into its field
    zorbel_message_imp::EntryReader reader{nullptr, nullptr, 0, 0};  // its bytes (entries once its header is read)
    bool headerRead = false;
    uint32 nextEntry = 0;
    // The entry whose nested Messages are read level by level, when entry.field is set: its one
    // nested Message is the level above, or (array set) its items are read one at a time.
    zorbel_message_imp::LocatedEntry entry;
    zorbel_message_imp::AbstractDataArrayRef array;
    uint32 itemOffset = 0;  // of the next item in the entry's data, or of the one read above
    uint32 itemSize = 0;    // of the item read above
  };

  /** One step of the top level; a refusal is the top level's own, its lines logged. */
  status_t Step(uint32& spent);
  /** The next item of the top level's entry of several nested Messages. */
  status_t StepItem(Level& level, uint32& spent);
  /** Starts reading a nested Message as the level above the top. */
  void Push(const MessageRef& nested, const uint8* bytes, uint32 numBytes);
  /** The top level's Message is read: into its field, or the read is over. */
  status_t Pop();
  /** A refusal of the top level, told to every level below as Message::Unflatten tells a nested
   *  Message's refusal to the Messages around it; the status the outermost one answers. */
  status_t Unwind(status_t refusal);
  static void ResetLevel(Level& level);

  static constexpr uint32 kMaxLevels = zorbel_message_imp::kMaxMessageNestingDepth + 1;

  uint32 mMaxBytesAtOnce;
  MessageRef mRoot;
  uint32 mNumLevels;
  Level mLevels[kMaxLevels];
};

}  // namespace zorbel

#endif
