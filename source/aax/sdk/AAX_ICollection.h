// AAX_ICollection: the host's side of registration. The plug-in's GetEffectDescriptions receives
// it, asks it for effect descriptors, fills them and adds them under their effect ids, and names
// the manufacturer and the package. Owned by the host; used on the registering thread only.
#ifndef AAX_SDK_AAX_ICOLLECTION_H
#define AAX_SDK_AAX_ICOLLECTION_H

#include <cstdint>

#include "aax/sdk/AAX_IDescriptionHost.h"
#include "aax/sdk/AAX_IEffectDescriptor.h"
#include "aax/sdk/AAX_Result.h"

class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;

  /** What the host tells about itself; null when it tells nothing. */
  virtual const AAX_IDescriptionHost* DescriptionHost() const = 0;
  /** A new effect descriptor owned by the host; null when the host gives none. */
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};

#endif
