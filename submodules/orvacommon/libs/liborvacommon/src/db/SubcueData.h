// orvacommon::SubcueData: the base of the records that a cue recall carries for one subsystem of
// the Zonegram system (the multitrack deck is one): an archive Message with the record's own what
// code, a checksum, a one-object description, and the cue and subcue numbers its commands name.
//
// Reference-counted; a record is filled from its archive and then shared read-only. Message
// thread; no locks.
#ifndef ORVACOMMON_DB_SUBCUEDATA_H
#define ORVACOMMON_DB_SUBCUEDATA_H

#include "message/Message.h"
#include "osc/OSCTextParsingFunctions.h"
#include "support/ZorbelSupport.h"
#include "util/RefCount.h"
#include "util/String.h"

namespace orvacommon {

class SubcueData : public zorbel::RefCountable {
 public:
  SubcueData() = default;
  ~SubcueData() override = default;

  /** The what code of the record's archive Message. */
  virtual zorbel::uint32 TypeCode() const = 0;
  /** A 32-bit checksum of the content: equal records give equal sums. */
  virtual zorbel::uint32 CalculateChecksum() const = 0;
  /** "Type Mismatch" when the Message's what code is not TypeCode(); subclasses call this first
   *  and change nothing when it fails. */
  virtual zorbel::status_t SetFromArchive(const zorbel::Message& archive);
  /** Sets the Message's what code to TypeCode(); subclasses call this first. */
  virtual zorbel::status_t SaveToArchive(zorbel::Message& archive) const;
  virtual zorbel::String GetDescription() const = 0;
  /** GetDescription. */
  virtual zorbel::String ToString() const;
  /** The cue and subcue numbers the record's commands refer to. */
  virtual CommandTargetTable CollectCommandTargets() const = 0;
};

}  // namespace orvacommon

#endif
