/*
 * Maps a name or comment address to a database node path and a field name, both worked out from
 * the address on each call.
 */
#include "controlpoints/records/NameOrCommentCallbackRecord.h"

#include "controlpoints/ControlPointKeywords.h"
#include "controlpoints/records/TrajectoryRecordFunctions.h"
#include "util/CoreUtilityFunctions.h"

namespace orvacommon {

namespace {
const char kNameField[] = "o_name";
const char kCommentField[] = "o_cmt";
}  // namespace

zorbel::String NameOrCommentCallbackRecord::GetAttributePath() const {
  const ControlPointAddress& address = GetAddress();
  const zorbel::uint16 attribute = address.GetToken(1);
  // An empty path is returned for a default address or any other attribute.
  if ((address == ControlPointAddress()) || ((attribute != CPK_Name) && (attribute != CPK_Comment))) {
    return zorbel::String();
  }
  const zorbel::uint16 index = address.GetToken(2);
  // Index 4 gives number 5. The special index is tested first, as adding 1 would make it 32766
  // instead of 0.
  const zorbel::int16 number = (index == kIndexOfNumberZero) ? zorbel::int16(0) : zorbel::int16(index + 1);
  return GetCueProjectNodePath(address.GetToken(0), number);
}

zorbel::String NameOrCommentCallbackRecord::GetAttributeName() const {
  return zorbel::String((FindToken(GetAddress(), CPK_Comment) >= 0) ? kCommentField : kNameField);
}

ControlPointValue NameOrCommentCallbackRecord::GetDefaultAttributeValue() const { return ControlPointValue(""); }

}  // namespace orvacommon
