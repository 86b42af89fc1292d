/*
 * Defines the automation gateway interface's constructor and destructor, both defaulted.
 */
#include "automation/IAutomationUpdateGateway.h"

namespace orvacommon {

IAutomationUpdateGateway::IAutomationUpdateGateway() = default;

IAutomationUpdateGateway::~IAutomationUpdateGateway() = default;

}  // namespace orvacommon
