#include "mcast/ReceivedMeterData.h"

namespace orvacommon {

namespace {
const char* const kTextForm = "ReceivedMeterData:  fromIP=[%1] numBytes=%2 header=%3 expTime=%4";
/** The byte count printed for a record without a payload. */
constexpr zorbel::uint32 kNoPayloadByteCount = 666;
}  // namespace

zorbel::String ReceivedMeterData::ToString() const {
  const zorbel::uint32 numBytes = payload() ? payload()->GetNumBytes() : kNoPayloadByteCount;
  return zorbel::String(kTextForm)
      .SubstituteArg(fromIP.ToString(true, true))
      .SubstituteArg(numBytes, "%u")
      .SubstituteArg(header.ToString())
      .SubstituteArg(expTime, "%llu");
}

}  // namespace orvacommon
