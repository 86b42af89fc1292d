// orvacommon::DoubleMapping: a table that pairs index range sets ("from") with index range sets
// ("to"), the per-address double mapping of a core geometry.
//
// Reference-counted and heap-allocated; geometries share it through counted references. Built by
// one thread (the geometry's reader), then read only. Keys compare range by range in order, so
// (5, 5), (1, 3) and (1, 3), (5, 5) are different keys.
#ifndef ORVACOMMON_CONTROLPOINTS_DOUBLEMAPPING_H
#define ORVACOMMON_CONTROLPOINTS_DOUBLEMAPPING_H

#include "controlpoints/IndexRangeSet.h"
#include "util/Hashtable.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class DoubleMapping : public zorbel::RefCountable {
 public:
  typedef zorbel::Hashtable<IndexRangeSet, IndexRangeSet> Table;

  DoubleMapping() = default;
  /** Clears the table. */
  ~DoubleMapping() override;

  /** The entries in insertion order; a put of a present "from" set replaces its "to" in place. */
  const Table& GetTable() const { return mTable; }
  Table& GetTable() { return mTable; }

  /** Sum over the entries of the "from" set's checksum plus the "to" set's checksum (wrapping, so
   *  the order of the entries does not matter). */
  zorbel::uint32 HashCode() const;

  /** "(from)->(to)" per entry, separated by single spaces, range sets one-based; an empty set as
   *  "*" when emptyAsStar, else as the empty text. */
  zorbel::String ToString(bool emptyAsStar) const;

 private:
  Table mTable;
};

typedef zorbel::Ref<DoubleMapping> DoubleMappingRef;
typedef zorbel::ConstRef<DoubleMapping> ConstDoubleMappingRef;

}  // namespace orvacommon

#endif
