// The process-wide null automation gateway: a ProxyAutomationUpdateGateway without target whose
// status operations answer "Unimplemented", whose two questions answer false, whose entry count is
// 0 and which does nothing else. A subscriber without gateway talks to it instead of testing a
// pointer (IAutomationSubscriber::GetAutomationGateway), and proxies compare their target with it.
//
// Built on the first call (safe against concurrent first calls), destroyed at unload, never
// registered anywhere and never reference-counted by its users. Used on the message thread.
#ifndef ORVACOMMON_AUTOMATION_NULLAUTOMATIONUPDATEGATEWAY_H
#define ORVACOMMON_AUTOMATION_NULLAUTOMATIONUPDATEGATEWAY_H

namespace orvacommon {

class IAutomationUpdateGateway;

/** The null gateway; never null. */
IAutomationUpdateGateway* GetNullAutomationUpdateGateway();

}  // namespace orvacommon

#endif
