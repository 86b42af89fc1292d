// The process-wide null control point value gateway: a ProxyControlPointValueUpdateGateway with
// neither upstream nor downstream whose status operations answer "Unimplemented", whose queries
// answer false, null or 0 and which drops every notice. Code that may have no real gateway calls it
// instead of testing a pointer for null, and compares a pointer with it to learn whether a real
// gateway is attached.
//
// Built on the first call (safe against concurrent first calls), destroyed at unload; never
// reference-counted by its users. Used on the message thread.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_NULLCONTROLPOINTVALUEUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_NULLCONTROLPOINTVALUEUPDATEGATEWAY_H

namespace orvacommon {

class IControlPointValueUpdateGateway;

/** The null gateway; never null. */
IControlPointValueUpdateGateway* GetNullControlPointValueUpdateGateway();

}  // namespace orvacommon

#endif
