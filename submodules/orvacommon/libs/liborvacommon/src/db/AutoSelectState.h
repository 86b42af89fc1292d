// orvacommon::AutoSelectState: a table from control point addresses to sets of index ranges that
// a multitrack deck keeps and archives along with its own fields ("a_n" and "v" in the deck's
// Message). The deck model carries it unchanged; it does not interpret it.
//
// Archive: the addresses, sorted token by token as signed numbers, as one address list item of
// "a_n", and per address one string item of "v", the set's one-based text ("" for an empty set).
//
// Part of the deck it belongs to; Message thread; no locks.
#ifndef ORVACOMMON_DB_AUTOSELECTSTATE_H
#define ORVACOMMON_DB_AUTOSELECTSTATE_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/IndexRangeSet.h"
#include "message/Message.h"
#include "support/ZorbelSupport.h"
#include "util/Hashtable.h"

namespace orvacommon {

class AutoSelectState {
 public:
  typedef zorbel::Hashtable<ControlPointAddress, IndexRangeSetRef> AutoSelectTable;

  AutoSelectState() = default;
  virtual ~AutoSelectState() = default;

  const AutoSelectTable& GetAutoSelectTable() const { return mAutoSelect; }
  AutoSelectTable& GetAutoSelectTable() { return mAutoSelect; }

 protected:
  /** Replaces the table by the archive's: each address of "a_n" that has a "v" text gets a set
   *  read from that text. Addresses without a text, or whose set cannot be made, are left out;
   *  always success. */
  zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  /** Adds "a_n" and "v" when the table has entries; the first failure is the result ("Logic
   *  Error" when the sorted copy could not hold every entry). */
  zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  /** Per entry the address's hash code plus the set's checksum. */
  zorbel::uint32 CalculateChecksum() const;

 private:
  AutoSelectTable mAutoSelect;
};

}  // namespace orvacommon

#endif
