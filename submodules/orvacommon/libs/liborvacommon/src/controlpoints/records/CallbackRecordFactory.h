// orvacommon::GetCallbackRecordFromPool: makes the callback record of one control point address,
// and the type of a function that does so (the hub keeps one such function; tests put their own
// there to watch records being made).
//
// The kind of record is a fact of the address (the synP field of its address facts, 1 to 37).
// A kind the plug-in computes itself gets its record class, set up with the hub that will own it
// and wired to the automation gateway and shared watchers it needs; every other address, and
// every address when synthetic records are not allowed, gets a plain record from the process-wide
// record pool (500 spare objects), holding the address, with no gateway: its value comes from the
// connected system. Kinds whose class is not part of the library yet get plain records as well.
//
// Called on the message thread; the pools lock themselves.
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

/** The record of address, made by its kind's maker; null when none could be made (reported by
 *  the pool or the maker). */
CallbackRecordRef GetCallbackRecordFromPool(const ControlPointAddress& address,
                                            BasicControlPointValueUpdateGateway* gateway,
                                            IAutomationUpdateGateway* automationGateway, bool allowSynthetic);

}  // namespace orvacommon

#endif
