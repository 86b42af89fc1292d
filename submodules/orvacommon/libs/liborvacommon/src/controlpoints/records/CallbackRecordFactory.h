// orvacommon::GetCallbackRecordFromPool: makes the callback record of one control point address,
// and the type of a function that does so (the hub keeps one such function; tests put their own
// there to watch records being made).
//
// Every address gets a plain record from the process-wide record pool (500 spare objects, built on
// the first call), holding the address, with no gateway attached: its value comes from the
// connected system. The arguments name everything a record of a computed kind would need: the hub
// that will own it (may be null), the automation gateway through which it would watch the
// automation database (may be null), and whether such kinds may be made at all.
//
// Called on the message thread; the pool locks itself.
#ifndef ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDFACTORY_H
#define ORVACOMMON_CONTROLPOINTS_RECORDS_CALLBACKRECORDFACTORY_H

#include "controlpoints/ControlPointAddress.h"
#include "controlpoints/records/CallbackRecord.h"

namespace orvacommon {

class BasicControlPointValueUpdateGateway;
class IAutomationUpdateGateway;

/** A maker of callback records: a counted reference, null when none can be obtained. */
typedef CallbackRecordRef (*CallbackRecordFactoryFunction)(const ControlPointAddress& address,
                                                           BasicControlPointValueUpdateGateway* gateway,
                                                           IAutomationUpdateGateway* automationGateway,
                                                           bool allowSynthetic);

/** The record of address; null (the pool reports it) when the pool has no memory. */
CallbackRecordRef GetCallbackRecordFromPool(const ControlPointAddress& address,
                                            BasicControlPointValueUpdateGateway* gateway,
                                            IAutomationUpdateGateway* automationGateway, bool allowSynthetic);

}  // namespace orvacommon

#endif
