// orvacommon::IControlPointAddressSet: the base of every address set, and of its iterators.
//
// Address sets name many control points at once (subscriptions, requests, replies). They are
// reference-counted and flattenable, iterate their addresses in order, and archive themselves into
// a Message (what code: the set's type code) as one raw-data field "cpas". The concrete classes
// live with the set families; this base gives their shared archive, the iteration guard against
// oversized sets, the console dump and the default checksum. A set belongs to one thread at a time;
// references to it may cross threads.
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTADDRESSSET_H
#define ORVACOMMON_CONTROLPOINTS_SETS_ICONTROLPOINTADDRESSSET_H

#include "controlpoints/ControlPointAddress.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/FlatCountable.h"
#include "util/Queue.h"
#include "util/RefCount.h"

namespace orvacommon {

/** One walk over the addresses of a set. Made by the set (from a pool), used through a counted
 *  reference; the set must outlive it. */
class IControlPointAddressSetIteratorImplementation : public zorbel::RefCountable {
 public:
  ~IControlPointAddressSetIteratorImplementation() override = default;
  /** A new iterator at the same position; null when none can be made. */
  virtual zorbel::Ref<IControlPointAddressSetIteratorImplementation> Clone() const = 0;
  /** The next address inside the set (valid until the next call), or null at the end. */
  virtual const ControlPointAddress* GetNext() = 0;
};

typedef zorbel::Ref<IControlPointAddressSetIteratorImplementation> ControlPointAddressSetIteratorRef;

class IControlPointAddressSet : public zorbel::FlatCountable {
 public:
  /** Largest set that GetIterator walks: a peer that claims more gets no iteration, so that a
   *  hostile size cannot keep the thread busy. */
  static constexpr zorbel::uint32 kMaxIterableSize = 0xA00000;

  ~IControlPointAddressSet() override = default;

  /** Sets the what code to TypeCode() and adds the byte form as the raw-data field "cpas"; when
   *  the set cannot be flattened, no field is added and FlattenWithStatus's status returned. */
  virtual zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  /** "Type Mismatch" for another what code or when "cpas" holds no byte buffer; without "cpas"
   *  the set is unflattened from zero bytes. */
  virtual zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  /** The number of addresses; 0 for an empty set and also for one too large to count in 32 bits
   *  (IsTooLargeToCount tells the two apart). */
  virtual zorbel::uint32 GetSize() const = 0;
  /** True when the set holds more addresses than 32 bits can count, so that GetSize's 0 (or a
   *  sum that stopped growing) does not mean few. Sets made of countable parts never are. */
  virtual bool IsTooLargeToCount() const { return false; }
  /** The test for every limit on a set's size: more than limit addresses, or too many to count.
   *  A size read from a peer's set must be bounded through this, never through GetSize alone. */
  bool HasMoreThan(zorbel::uint32 limit) const { return IsTooLargeToCount() || (GetSize() > limit); }
  /** Header and every address (zero-based text) to standard output. */
  virtual void PrintToStream() const;
  virtual const char* GetTypeName() const = 0;
  /** The base gives the type code; sets add their addresses. */
  virtual zorbel::uint32 CalculateChecksum() const;
  virtual ControlPointAddress GetFirstAddress() const = 0;
  virtual ControlPointAddress GetLastAddress() const = 0;
  /** A new iterator at the first address; null when none can be made. */
  virtual ControlPointAddressSetIteratorRef CreateIteratorImplementation() const = 0;

  /** The most steps one FindPlaces call takes, counted as a walk over the set counts one step per
   *  address; 0 when the set cannot tell where an address stands, so that only a walk finds it.
   *  A consumer interested in a few addresses of a large set compares this with GetSize to choose
   *  between asking for their places and walking the set. The base answers 0. */
  virtual zorbel::uint32 GetPlaceLookupCost() const { return 0; }
  /** Appends to places, in ascending order, every place at which address stands in the set's
   *  walk (the first address handed out is place 0), each plus firstPlace; nothing for an address
   *  the set does not hold or a set that cannot be walked. At most maxPlaces are appended. False
   *  when the set cannot tell (GetPlaceLookupCost 0), when the address stands at more than
   *  maxPlaces places, when a place passes 32 bits or when places cannot grow; places may then
   *  hold a part of the answer. */
  virtual bool FindPlaces(const ControlPointAddress& address, zorbel::uint32 firstPlace, zorbel::uint32 maxPlaces,
                          zorbel::Queue<zorbel::uint32>& places) const;

  /** A set whose walk is the walks of other sets one after the other (a multi set) names them
   *  here, so that a consumer looking for a few addresses can take each part by the road that
   *  suits it (ask it for places, or walk it); GetPart is null for a part the walk passes over,
   *  which holds no place. Other sets have no parts (the base). */
  virtual zorbel::uint32 GetNumParts() const { return 0; }
  virtual const IControlPointAddressSet* GetPart(zorbel::uint32 /*index*/) const { return nullptr; }

  /** The address list form (AddressListForm.h): 4 + 16 × GetSize(). */
  zorbel::uint32 FlattenedSize() const override;
  /** FlattenWithStatus without its status. Final: a set writes another form by overriding
   *  FlattenWithStatus, so that the archive always learns about a failure. */
  void Flatten(zorbel::uint8* buffer) const final;
  /** Writes the byte form and reports failure. The base writes the address list form in
   *  iteration order (sets that keep their addresses in another shape still travel in it) and
   *  answers the iterator's refusal ("Timed Out", "Out of Memory"), writing zeros (an empty list)
   *  then. SaveToArchive uses it. */
  virtual zorbel::status_t FlattenWithStatus(zorbel::uint8* buffer) const;

  /** A new iterator in out. More than kMaxIterableSize addresses (too many to count included):
   *  logged and "Timed Out"; no iterator: "Out of Memory". out is untouched on failure. */
  zorbel::status_t GetIterator(ControlPointAddressSetIteratorRef& out) const;

 protected:
  /** For FindPlaces: appends firstPlace + place while maxPlaces allows one more (which it then
   *  lowers); false when it does not, when the sum passes 32 bits or when places cannot grow. */
  static bool AppendPlace(zorbel::Queue<zorbel::uint32>& places, zorbel::uint32 firstPlace, zorbel::uint64 place,
                          zorbel::uint32& maxPlaces);
};

}  // namespace orvacommon

#endif
