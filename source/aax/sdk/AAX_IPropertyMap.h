// AAX_IPropertyMap: an ordered set of 32-bit properties by id, made by a descriptor for the plug-in
// to fill (the host owns it), or handed out by the host with its own answers.
#ifndef AAX_SDK_AAX_IPROPERTYMAP_H
#define AAX_SDK_AAX_IPROPERTYMAP_H

#include <cstdint>

#include "aax/sdk/AAX_Result.h"

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  /** Adds the property, or replaces the value of one with the same id. */
  virtual AAX_Result AddProperty(uint32_t id, int32_t value) = 0;
  /** True and the value when the map has the property; false and outValue untouched otherwise. */
  virtual bool GetProperty(uint32_t id, int32_t* outValue) const = 0;
};

#endif
