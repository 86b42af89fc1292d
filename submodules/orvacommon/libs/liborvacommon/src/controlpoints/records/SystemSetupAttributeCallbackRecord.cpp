/*
 * Builds the setup node's path by putting the venue number into the format.
 */
#include "controlpoints/records/SystemSetupAttributeCallbackRecord.h"

namespace orvacommon {

zorbel::String SystemSetupAttributeCallbackRecord::GetAttributePath() const {
  return zorbel::String(kSetupNodePathFormat).SubstituteArg(kSetupVenue, "%i");
}

}  // namespace orvacommon
