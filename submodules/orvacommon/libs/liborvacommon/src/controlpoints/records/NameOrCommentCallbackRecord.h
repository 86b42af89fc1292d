// orvacommon::NameOrCommentCallbackRecord: the name or comment of a map, trajectory, cue list, cue
// or subcue, (T Name i) or (T Comment i) with T one of ZoneGram, Trajectory, CueList, Cue, Subcue:
// the "o_name" or "o_cmt" field of the database node of object number i + 1 (index 0x7FFD stands
// for number 0); an empty text when the node lacks the field. An address whose second token is
// neither Name nor Comment follows no node and never gets a value.
//
// Pooled by the record factory. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_NAMEORCOMMENTCALLBACKRECORD_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_NAMEORCOMMENTCALLBACKRECORD_H

#include "controlpoints/records/AbstractDBObjectAttributeCallbackRecord.h"

namespace orvacommon {

class NameOrCommentCallbackRecord : public AbstractDBObjectAttributeCallbackRecord {
 public:
  /** The index token that stands for object number 0. */
  static constexpr zorbel::uint16 kIndexOfNumberZero = ControlPointAddress::kOneBasedZeroToken;

  zorbel::String GetAttributePath() const override;
  zorbel::String GetAttributeName() const override;
  ControlPointValue GetDefaultAttributeValue() const override;
};

}  // namespace orvacommon

#endif
