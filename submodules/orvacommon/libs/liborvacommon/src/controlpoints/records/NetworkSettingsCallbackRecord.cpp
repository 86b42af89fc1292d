/*
 * Names the setup node's field to follow and gives an empty text as its default.
 */
#include "controlpoints/records/NetworkSettingsCallbackRecord.h"

namespace orvacommon {

zorbel::String NetworkSettingsCallbackRecord::GetAttributeName() const { return zorbel::String("gv_sip"); }

ControlPointValue NetworkSettingsCallbackRecord::GetDefaultAttributeValue() const { return ControlPointValue(""); }

}  // namespace orvacommon
