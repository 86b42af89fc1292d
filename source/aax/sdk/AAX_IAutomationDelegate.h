// AAX_IAutomationDelegate: the host's end of an instance's host parameters. A parameter tells it
// every value the plug-in sets and every touch and release, so that the host can record automation
// and follow the plug-in's own changes. Called from whatever thread changes the parameter.
#ifndef AAX_SDK_AAX_IAUTOMATIONDELEGATE_H
#define AAX_SDK_AAX_IAUTOMATIONDELEGATE_H

#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IAutomationDelegate {
 public:
  virtual ~AAX_IAutomationDelegate() = default;

  /** The plug-in set the parameter to this normalised value (0 to 1). */
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  /** A gesture on the parameter began. */
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  /** The gesture ended. */
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;
};

#endif
