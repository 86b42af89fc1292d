// AAX_IDescriptionHost: what the host tells a plug-in about itself while it registers: its
// features, by feature id.
#ifndef AAX_SDK_AAX_IDESCRIPTIONHOST_H
#define AAX_SDK_AAX_IDESCRIPTIONHOST_H

#include "aax/sdk/AAX_IFeatureInfo.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IDescriptionHost {
 public:
  virtual ~AAX_IDescriptionHost() = default;
  /** The host's information about the feature, to be released by the caller; null when the host
   *  has none. */
  virtual AAX_IFeatureInfo* AcquireFeatureProperties(const AAX_UID& featureId) const = 0;
};

#endif
