/*
 * Names the setup field this record serves and the int64 value it gives when that field cannot be
 * read.
 */
#include "controlpoints/records/AVBPresentationTimeCallbackRecord.h"

namespace orvacommon {

zorbel::String AVBPresentationTimeCallbackRecord::GetAttributeName() const { return zorbel::String("gv_avbt"); }

ControlPointValue AVBPresentationTimeCallbackRecord::GetDefaultAttributeValue() const { return ControlPointValue(zorbel::int64(2000000)); }

}  // namespace orvacommon
