// zorbel::SteppedMessageReader: reads a flattened Message ('PM00') in steps of bounded work, so
// that a large body (many nested Messages, hundreds of thousands of fields, an array of millions
// of items) can be read over several turns of an event loop instead of in one call. What it reads,
// every refusal's status and every refusal's log line are those of Message::Unflatten over the
// same bytes: both read entries with the same code (MessageEntryReader), and arrays with their
// own steps of Unflatten (AbstractDataArray::BeginUnflattenInParts).
//
// Work is counted in units (kObjectReadUnits): a byte of input, or of storage made for what is
// read, is one; every entry and every item that is an object of its own costs kObjectReadUnits
// more. The Message and the Messages nested in it are read with an explicit stack of the Messages
// under way, one level per depth, never deeper than Message::Unflatten reads
// (kMaxMessageNestingDepth). A nested Message of up to maxBytesAtOnce bytes is read at once by
// Message::Unflatten, whose cost those bytes bound; a larger one is read as its own level, one
// entry at a time, and an entry of several nested Messages one of them at a time. The table of a
// Message of many entries is made in parts before its entries are read, and an entry of more than
// maxBytesAtOnce units is read a part at a time. So one step costs about maxBytesAtOnce units at
// most, and Continue returns once it has spent its budget.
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

#include <memory>

#include "message/MessageEntryReader.h"
#include "support/NotCopyable.h"

namespace zorbel {

class SteppedMessageReader : private NotCopyable {
 public:
  /** Nested Messages of up to this many bytes (and entries of up to this many units) are read at
   *  once by default: a fraction of a millisecond of reading, however they are made up. */
  static constexpr uint32 kDefaultMaxBytesAtOnce = 16 * 1024;
  /** A table of more positions than this is made in parts. */
  static constexpr uint32 kMaxTablePositionsAtOnce = 1024;

  explicit SteppedMessageReader(uint32 maxBytesAtOnce = kDefaultMaxBytesAtOnce);
  ~SteppedMessageReader();

  /** Starts reading the numBytes at bytes into message, whose fields are removed first; a read
   *  under way is abandoned. */
  void Begin(const MessageRef& message, const uint8* bytes, uint32 numBytes);

  /** Reads on until about budget units are spent (one step at least) or the Message is read: kOK,
   *  with retDone set once it is whole. A refusal ends the read, and is answered as
   *  Message::Unflatten answers it. Without a read under way: kOK and done. */
  status_t Continue(uint32 budget, bool& retDone);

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
    MessageFieldTable::ArrayInSteps table;  // the table's array while it is made in parts
    uint32 nextEntry = 0;
    // The entry read over several steps, when entry.field is set: its one nested Message is the
    // level above, or its array's items are read a part at a time (parts set) or, for nested
    // Messages, one at a time.
    zorbel_message_imp::LocatedEntry entry;
    zorbel_message_imp::AbstractDataArrayRef array;
    std::unique_ptr<zorbel_message_imp::ArrayPartsRead> parts;
    uint32 itemOffset = 0;  // of the next nested Message in the entry's data, or of the one read above
    uint32 itemSize = 0;    // of the nested Message read above
  };

  /** One step of the top level, spending about budget units; a refusal is the top level's own,
   *  its lines logged. */
  status_t Step(uint32 budget, uint32& spent);
  /** The header of the top level's Message, and room in its table for the announced entries. */
  status_t ReadHeader(Level& level, uint32& spent);
  /** The top level's entry read over several steps. */
  status_t StepEntry(Level& level, uint32 budget, uint32& spent);
  /** The next item of the top level's entry of several nested Messages. */
  status_t StepItem(Level& level, uint32& spent);
  /** The entry read over several steps is whole: its array into its field. */
  status_t EndEntry(Level& level);
  /** The units of an entry's data read at once (see above). */
  static uint32 DataUnits(const zorbel_message_imp::EntryHead& head);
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
