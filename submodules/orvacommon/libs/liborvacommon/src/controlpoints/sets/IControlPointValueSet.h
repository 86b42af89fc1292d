// orvacommon::IControlPointValueSet: the base of every value set, and of its iterators.
//
// Value sets carry many control point values at once (replies, writes). They are reference-counted
// and flattenable, iterate their values in order, and archive themselves into a Message (what code:
// the set's type code) as one raw-data field "cpvs". The concrete classes live with the set
// families; this base gives their shared archive, iteration, console dump and default checksum.
// A set belongs to one thread at a time; references to it may cross threads.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTVALUESET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTVALUESET_H

#include "controlpoints/ControlPointValue.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/FlatCountable.h"
#include "util/NestCount.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

/** Deepest nesting of value sets inside values inside value sets that readers accept: deeper
 *  input is refused with "Bad Data" instead of recursing without bound on untrusted bytes. */
constexpr zorbel::uint32 kMaxValueSetNestingDepth = 8;

/** The calling thread's current depth of value-set reading; readers hold one level with a
 *  zorbel::NestCountGuard while they read a nested set and refuse to go beyond
 *  kMaxValueSetNestingDepth. */
zorbel::NestCount& GetValueSetReadingDepth();

/** One walk over the values of a set. Made by the set (from a pool), used through a counted
 *  reference; the set must outlive it. */
class IControlPointValueSetIteratorImplementation : public zorbel::RefCountable {
 public:
  ~IControlPointValueSetIteratorImplementation() override = default;
  /** A new iterator at the same position; null when none can be made. */
  virtual zorbel::Ref<IControlPointValueSetIteratorImplementation> Clone() const = 0;
  /** The next value inside the set (valid until the next call), or null at the end. */
  virtual const ControlPointValue* GetNext() = 0;
  /** Passes over up to count values as that many GetNext calls would (pointers handed out before
   *  are then stale); the number passed, fewer when the walk ends first. The base calls GetNext;
   *  walks that can jump do so, so that a consumer can take the values of a few places of a long
   *  set without stepping through the rest. */
  virtual zorbel::uint32 Skip(zorbel::uint32 count);
  /** GetNext, and in copies how many values from there on are that very value (1 to maxCount,
   *  maxCount at least 1), passed over as that many GetNext calls would. The base gives one; a
   *  walk over a list read with repeat bytes gives its runs, so that a writer takes a run of
   *  copies at once. */
  virtual const ControlPointValue* GetNextRun(zorbel::uint32 maxCount, zorbel::uint32& copies);
};

typedef zorbel::Ref<IControlPointValueSetIteratorImplementation> ControlPointValueSetIteratorRef;

class IControlPointValueSet : public zorbel::FlatCountable {
 public:
  ~IControlPointValueSet() override = default;

  /** Sets the what code to TypeCode() and adds the byte form as the raw-data field "cpvs". */
  virtual zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  /** "Type Mismatch" for another what code; "Bad Data" when "cpvs" holds no byte buffer; without
   *  "cpvs" the set is unflattened from zero bytes. */
  virtual zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  /** The number of values, which a set may be unable to tell (then an error). */
  virtual zorbel::status_t GetSize(zorbel::uint32& count) const = 0;
  virtual const char* GetTypeName() const = 0;
  /** Header and every value to standard output. */
  virtual void PrintToStream() const;
  /** The base gives the type code; sets add their values. */
  virtual zorbel::uint32 CalculateChecksum() const;
  /** A new iterator at the first value; null when none can be made. */
  virtual ControlPointValueSetIteratorRef CreateIteratorImplementation() const = 0;

  /** Flatten that reports whether every value could be written (a value whose payload cannot be
   *  archived fails it). The base flattens and answers success; sets of values override it. */
  virtual zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const;
  /** One-line text of the set; the base gives the type name. */
  virtual zorbel::String ToString() const;

  /** A new iterator in out; "Out of Memory" (reported) when none can be made. */
  zorbel::status_t GetIterator(ControlPointValueSetIteratorRef& out) const;

  /** Writes the set's values in the value list form (ValueListForm.h): GetSize() as the count,
   *  then at most that many values from a fresh iterator, runs of equal values as repeat bytes.
   *  Returns the bytes written; when the size or an iterator cannot be had, writes a count of 0
   *  and returns 0 (ValuesFlattenedSize says 4 then). valueStatus (when given) receives the first
   *  failure of a value's own flatten (a payload that cannot be archived), else success. */
  zorbel::uint32 FlattenValues(zorbel::uint8* buffer, zorbel::status_t* valueStatus = nullptr) const;
  /** The number of bytes FlattenValues writes for the set as it is now (4 when it writes none). */
  zorbel::uint32 ValuesFlattenedSize() const;
};

}  // namespace orvacommon

#endif
