// orvacommon::CoreGeometry: the payload of control point values of type 7. Per control point
// address it holds up to four mappings: a single mapping (one index range set), a double mapping
// (range sets to range sets), a single value-range mapping (one value-range description Message)
// and a double value-range mapping (range sets to descriptions); plus a serial number and a
// problematic flag. This system carries the descriptions, the serial number and the flag without
// interpreting them.
//
// Lives on the heap and is reference-counted; values share one geometry through counted
// references. The value reader creates it empty, fills it once with SetFromArchive and only then
// shares it; afterwards it is read only and needs no lock. The Put operations are for that one
// builder only.
//
//   CoreGeometryRef g(new (std::nothrow) CoreGeometry);
//   (void)g()->SetFromArchive(archive);
//   ConstIndexRangeSetRef outputs = g()->GetSingleMapping(address);   // null when none
#ifndef ORVACOMMON_CONTROLPOINTS_COREGEOMETRY_H
#define ORVACOMMON_CONTROLPOINTS_COREGEOMETRY_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/ControlPointValue.h"
#include "controlpoints/DoubleMapping.h"
#include "controlpoints/DoubleValueRangeMapping.h"
#include "controlpoints/IWildcardLookup.h"
#include "controlpoints/IndexRangeSet.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

/** Address keys of the geometry's tables: hashed as their 16 flattened bytes (the address's own
 *  HashCode, a plain token sum, makes every permutation of the same tokens collide). */
struct ControlPointAddressBytesHashFunctor {
  static zorbel::uint32 Hash(const ControlPointAddress& a);
  static bool AreKeysEqual(const ControlPointAddress& a, const ControlPointAddress& b) { return a == b; }
};

class CoreGeometry : public zorbel::RefCountable, public IWildcardLookup {
 public:
  template <class V>
  using AddressTable = zorbel::Hashtable<ControlPointAddress, V, ControlPointAddressBytesHashFunctor>;
  typedef AddressTable<IndexRangeSet> SingleMappingTable;
  typedef AddressTable<ConstDoubleMappingRef> DoubleMappingTable;
  typedef AddressTable<zorbel::ConstMessageRef> SingleValueRangeMappingTable;
  typedef AddressTable<ConstDoubleValueRangeMappingRef> DoubleValueRangeMappingTable;

  /** Four empty tables, serial number 0, not problematic. */
  CoreGeometry();
  /** Clears the tables, releasing every reference they hold. */
  ~CoreGeometry() override;

  CoreGeometry(const CoreGeometry&) = delete;
  CoreGeometry& operator=(const CoreGeometry&) = delete;

  // ---- Lookups --------------------------------------------------------------------------------

  ConstIndexRangeSetRef GetSingleMapping(const ControlPointAddress& address) const override;
  ConstDoubleMappingRef GetDoubleMapping(const ControlPointAddress& address) const override;

  // ---- Contents -------------------------------------------------------------------------------

  /** The tables in insertion order. */
  const SingleMappingTable& GetSingleMappings() const { return mSingle; }
  const DoubleMappingTable& GetDoubleMappings() const { return mDouble; }
  const SingleValueRangeMappingTable& GetSingleValueRangeMappings() const { return mSingleVR; }
  const DoubleValueRangeMappingTable& GetDoubleValueRangeMappings() const { return mDoubleVR; }

  /** 0 when not set. */
  zorbel::uint64 GetSerialNumber() const { return mSerialNumber; }
  void SetSerialNumber(zorbel::uint64 serialNumber) { mSerialNumber = serialNumber; }
  bool IsProblematic() const { return mProblematic; }
  void SetProblematic(bool problematic) { mProblematic = problematic; }

  /** Builders: put (or replace in place, keeping the address's place) one mapping. A null
   *  reference is refused with kBadArgument, so that no table holds one; kOutOfMemory when a
   *  table cannot grow. */
  zorbel::status_t PutSingleMapping(const ControlPointAddress& address, const IndexRangeSet& set);
  zorbel::status_t PutDoubleMapping(const ControlPointAddress& address, const ConstDoubleMappingRef& mapping);
  zorbel::status_t PutSingleValueRangeMapping(const ControlPointAddress& address,
                                              const zorbel::ConstMessageRef& description);
  zorbel::status_t PutDoubleValueRangeMapping(const ControlPointAddress& address,
                                              const ConstDoubleValueRangeMappingRef& mapping);

  /** Empties the four tables (serial number and flag stay). */
  void ClearMappings();

  // ---- Archive, checksum, text ----------------------------------------------------------------

  /** Adds the sub-Messages "single", "double", "singlevr" and "doublevr" (always, in that order),
   *  then "c_p" when problematic and "c_sn" when the serial number is not 0. The archive's what
   *  code is left alone. The first Message error is returned; what was added before it stays. */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;

  /** Replaces the contents by those of an archive. Always succeeds: missing sections leave their
   *  table empty, and fields or pairs that cannot be read are left out. The value-range Messages
   *  are shared with the archive, not copied. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);

  /** Order-independent checksum of the contents (also the geometry's hash code): 1 more when
   *  problematic than the same geometry without the flag. */
  zorbel::uint32 CalculateChecksum() const;

  /** The text form, lines ending in "\n" except the last ("End CoreGeometry"). Brief leaves out
   *  the section headers, the value-range mappings and the double mappings of addresses that hold
   *  the keyword Parametric, Dynamics or Delay. */
  zorbel::String Print(bool brief) const;

 private:
  SingleMappingTable mSingle;
  DoubleMappingTable mDouble;
  SingleValueRangeMappingTable mSingleVR;
  DoubleValueRangeMappingTable mDoubleVR;
  zorbel::uint64 mSerialNumber;
  bool mProblematic;
};

}  // namespace orvacommon

#endif
