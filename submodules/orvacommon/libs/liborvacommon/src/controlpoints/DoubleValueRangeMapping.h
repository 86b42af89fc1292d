// orvacommon::DoubleValueRangeMapping: a table that pairs index range sets ("from") with
// value-range descriptions, the per-address double value-range mapping of a core geometry.
//
// A value-range description is a Message that the connected system keeps; this system carries it
// without reading its fields, sharing the very Message it was read from. Reference-counted and
// heap-allocated; built by one thread (the geometry's reader), then read only.
#ifndef ORVACOMMON_CONTROLPOINTS_DOUBLEVALUERANGEMAPPING_H
#define ORVACOMMON_CONTROLPOINTS_DOUBLEVALUERANGEMAPPING_H

#include "controlpoints/IndexRangeSet.h"
#include "message/Message.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class DoubleValueRangeMapping : public zorbel::RefCountable {
 public:
  typedef zorbel::Hashtable<IndexRangeSet, zorbel::ConstMessageRef> Table;

  DoubleValueRangeMapping() = default;
  /** Clears the table, releasing its Messages. */
  ~DoubleValueRangeMapping() override;

  /** The entries in insertion order. The reader never stores a null Message; a geometry holding
   *  one cannot be archived. */
  const Table& GetTable() const { return mTable; }
  Table& GetTable() { return mTable; }

  /** Sum over the entries of the "from" set's checksum plus the Message's checksum without
   *  non-flattenable fields (0 for a null Message); wrapping, so order does not matter. */
  zorbel::uint32 HashCode() const;

  /** "DoubleValueRangeMapping: [", then "((from): message)" per entry with no separator (range
   *  sets one-based, an empty one as "*", a null Message as "<null>"), then "]". */
  zorbel::String ToString() const;

 private:
  Table mTable;
};

typedef zorbel::Ref<DoubleValueRangeMapping> DoubleValueRangeMappingRef;
typedef zorbel::ConstRef<DoubleValueRangeMapping> ConstDoubleValueRangeMappingRef;

}  // namespace orvacommon

#endif
