/*
 * Holds the null gateway as a function-local static and hands out its address.
 */
#include "automation/NullAutomationUpdateGateway.h"

#include "automation/ProxyAutomationUpdateGateway.h"

namespace orvacommon {

IAutomationUpdateGateway* GetNullAutomationUpdateGateway() {
  // With a null target the constructor registers nowhere, so it never calls back into this
  // function.
  static ProxyAutomationUpdateGateway sNullGateway(nullptr, zorbel::kUnimplemented);
  return &sNullGateway;
}

}  // namespace orvacommon
