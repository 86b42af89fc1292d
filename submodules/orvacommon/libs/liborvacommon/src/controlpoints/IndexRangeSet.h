// orvacommon::IndexRangeSet: a compact list of 16-bit address tokens written as inclusive ranges.
//
// The core geometry keeps its mappings as range sets, the indexed block address set one range set
// per token position, the deck model its auto-select states. Ranges keep the order in which they
// were added; the set neither sorts, merges nor removes duplicates or overlaps unless an operation
// says so. Two token values mean something of their own here:
//   - 0x7FFE, the none marker: a set of the single range (0x7FFE, 0x7FFE) is written "None";
//   - 0x7FFD, the one-based zero: the token written "0" in one-based text, where index i is
//     written i + 1 (so "0" has no zero-based index of its own).
// Forms: text (zero- or one-based, through the default address translator), archive (int32 words
// in a named Message field), flattened (4 bytes per range, no header) and lists of indices.
//
//   IndexRangeSet s;
//   (void)s.SetFromString("1-3,5", true);   // (0, 2), (4, 4)
//   s.ToString(false, true);                 // "1-3,5"
//
// Reference-counted so that sets can be shared (IndexRangeSetRef); not locked: a set is built by
// one thread and then shared read-only.
#ifndef ORVACOMMON_CONTROLPOINTS_INDEXRANGESET_H
#define ORVACOMMON_CONTROLPOINTS_INDEXRANGESET_H

#include "controlpoints/IndexRange.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Queue.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class IndexRangeSet : public zorbel::RefCountable {
 public:
  /** The none marker token. */
  static constexpr zorbel::int16 kNoneToken = 0x7FFE;
  /** The token that the one-based text "0" stands for. */
  static constexpr zorbel::int16 kOneBasedZeroToken = 0x7FFD;

  /** An empty set. */
  IndexRangeSet() = default;
  IndexRangeSet(const IndexRangeSet&) = default;
  IndexRangeSet& operator=(const IndexRangeSet&) = default;

  // ---- Ranges ---------------------------------------------------------------------------------

  /** The ranges in stored order, to read or to change directly. */
  const zorbel::Queue<IndexRange>& GetRangeQueue() const { return mRanges; }
  zorbel::Queue<IndexRange>& GetRangeQueue() { return mRanges; }

  zorbel::uint32 GetNumRanges() const { return mRanges.GetNumItems(); }
  bool IsEmpty() const { return mRanges.IsEmpty(); }
  /** The range at index (below GetNumRanges()). */
  const IndexRange& GetRangeAt(zorbel::uint32 index) const { return mRanges[index]; }

  /** Appends a range as it is ("Out of Memory" when the set cannot grow). */
  zorbel::status_t AddRange(const IndexRange& range) { return mRanges.AddTail(range); }
  void Clear() { mRanges.Clear(); }

  /** True when every range holds first <= last. Readers of stored sets use it to refuse data
   *  that the text reader and SetFromIndices could never have made. */
  bool AreAllRangesValid() const;

  /** True when the set is exactly the single range (0x7FFE, 0x7FFE), the set written "None". */
  bool IsNoneSet() const;

  // ---- Text -----------------------------------------------------------------------------------

  /** "None" for the none set; "*" (emptyAsStar) or "" for an empty set; otherwise the ranges'
   *  texts joined by ",". One-based, the one-based zero directly followed by a range that starts
   *  at 0 is written as one run: 0-5 for (0x7FFD, 0x7FFD), (0, 4), and 0 for (0x7FFD, 0x7FFD),
   *  (0, 0). */
  zorbel::String ToString(bool emptyAsStar = false, bool oneBased = false) const;

  /** Replaces the ranges by those of a text: "none" in any case, "*" (no ranges), or items
   *  separated by "," ("1-3,5"; ":" may stand for "-", a space for ",", brackets are ignored).
   *  Every "," ends an item, so "1," has an empty last item, which reads as (Unknown, Unknown).
   *  One-based, an item "a-b" whose a or b is 0 (a side without digits counts as 0) gives the
   *  one-based zero and, unless a equals b, the run (0, max(a, b) - 1, at least 1): 0-5 gives
   *  (0x7FFD, 0x7FFD), (0, 4); 0-1 and 0-2 give (0x7FFD, 0x7FFD), (0, 1);
   *  text is never refused, what cannot be read becomes the Unknown token 0x8003. "Out of Memory"
   *  when the set cannot grow (the ranges read so far stay). */
  zorbel::status_t SetFromString(const zorbel::String& text, bool oneBased = false);

  /** The token of one side of a range: a keyword name in any case; a number (characters after its
   *  digits ignored, low 16 bits kept; one-based, "0" is 0x7FFD and n is n - 1); otherwise the text
   *  read again without its last character ("Inputs" is Input). Empty text is 0x8003. */
  static zorbel::int16 TokenFromString(const zorbel::String& text, bool oneBased = false);

  /** The text of a token: a keyword's name; a negative token without a name as "Unknown"; else
   *  the number ("%i", plus 1 one-based; one-based 0x7FFD is "0"). */
  static zorbel::String TokenToString(zorbel::int16 token, bool oneBased = false);

  // ---- Archive and byte forms -----------------------------------------------------------------

  /** Appends one int32 item per range (its word) to the field fieldName of archive; an empty set
   *  adds a single bool item, true, instead, so that the field exists. Returns the first error of
   *  the Message. */
  zorbel::status_t SaveToArchive(const zorbel::String& fieldName, zorbel::Message& archive) const;

  /** Replaces the ranges by the int32 items of the field fieldName, taken as stored. A missing
   *  field, or one of another type, gives an empty set and success. "Out of Memory" when the set
   *  cannot grow. */
  zorbel::status_t SetFromArchive(const zorbel::String& fieldName, const zorbel::Message& archive);

  /** Bytes of the flattened form: 4 per range. */
  zorbel::uint32 GetFlattenedSize() const { return IndexRange::kFlattenedSize * mRanges.GetNumItems(); }

  /** Writes the flattened form: per range first, then last, little-endian, no header. outWords
   *  has room for GetNumRanges() words; each holds the 4 bytes of one range in byte order. */
  void GetRanges(zorbel::uint32* outWords) const;

  /** Replaces the ranges by those of a flattened form, taken as stored. A byte count that is not a
   *  multiple of 4 gives "Bad Data" and leaves the set unchanged; 0 bytes give an empty set. "Out
   *  of Memory" leaves the set unchanged too. */
  zorbel::status_t Unflatten(const zorbel::uint8* bytes, zorbel::uint32 numBytes);

  // ---- Indices --------------------------------------------------------------------------------

  /** The sum over the ranges of last - first + 1: overlaps count twice, a reversed range counts
   *  zero or less. Wraps at 32 bits. */
  zorbel::int32 GetNumIndices() const;

  /** Appends every token that each range covers, in stored order (a range ending at 0x7FFF stops
   *  there), then sorts the whole queue, old items included, ascending as signed numbers. Duplicates
   *  stay; reversed ranges add nothing. "Out of Memory" when the queue cannot grow. */
  zorbel::status_t GetIndices(zorbel::Queue<zorbel::int16>& indices) const;

  /** Sorts the slice of indices that begins at startIndex and holds at most maxCount items (the
   *  rest of the queue is not touched) and replaces the ranges by the runs of that slice, duplicates
   *  skipped: 1, 2, 3, 5, 5, 6, 9 gives (1, 3), (5, 6), (9, 9). A start at or past the end gives an
   *  empty set. "Out of Memory" when the set cannot grow (the runs added so far stay). */
  zorbel::status_t SetFromIndices(zorbel::Queue<zorbel::int16>& indices, zorbel::uint32 startIndex,
                                  zorbel::uint32 maxCount);

  // ---- Comparing ------------------------------------------------------------------------------

  /** The sum of the ranges' words, wrapping at 32 bits (order does not matter). */
  zorbel::uint32 CalculateChecksum() const;

  /** Sum of (i + 1) * word of the range at position i, wrapping; 0xFFFFFFFF becomes 0. Keys of
   *  hash tables; order matters. */
  zorbel::uint32 HashCode() const;

  /** Same number of ranges and equal ranges at every position (order counts). */
  bool operator==(const IndexRangeSet& o) const;
  bool operator!=(const IndexRangeSet& o) const { return !(*this == o); }

 private:
  zorbel::Queue<IndexRange> mRanges;
};

typedef zorbel::Ref<IndexRangeSet> IndexRangeSetRef;
typedef zorbel::ConstRef<IndexRangeSet> ConstIndexRangeSetRef;

}  // namespace orvacommon

#endif
