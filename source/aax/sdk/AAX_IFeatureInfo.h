// AAX_IFeatureInfo: the host's answer about one of its features: how far it supports it and, when
// it decides per property, a property map of answers. Handed out by the description host and given
// back through Release (the host frees it then).
#ifndef AAX_SDK_AAX_IFEATUREINFO_H
#define AAX_SDK_AAX_IFEATUREINFO_H

#include <cstdint>

#include "aax/sdk/AAX_IPropertyMap.h"
#include "aax/sdk/AAX_Result.h"

class AAX_IFeatureInfo {
 public:
  /** AAX_eSupportLevel_* of the feature; a failure when the host cannot say. */
  virtual AAX_Result SupportLevel(int32_t* outLevel) const = 0;
  /** The per-property answers (AAX_eProperty_Value_*), owned by this object; null when none. */
  virtual const AAX_IPropertyMap* AcquireProperties() const = 0;
  /** Gives the object back; it must not be used afterwards. */
  virtual void Release() = 0;

 protected:
  virtual ~AAX_IFeatureInfo() = default;
};

#endif
