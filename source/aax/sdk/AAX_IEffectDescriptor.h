// AAX_IEffectDescriptor: one effect as the plug-in describes it to the host during registration:
// names, category, resources, factory procedures, meters and components. Made by the collection
// and owned by the host; used only while registration runs, on the registering thread.
//
// Factory procedures are registered by procedure id with exactly these types:
//   id AAX_ProcPtrID_Create_EffectParameters: AAX_CreateEffectParametersProc
//   id AAX_ProcPtrID_Create_EffectGUI:        AAX_CreateEffectGUIProc
#ifndef AAX_SDK_AAX_IEFFECTDESCRIPTOR_H
#define AAX_SDK_AAX_IEFFECTDESCRIPTOR_H

#include <cstdint>

#include "aax/sdk/AAX_IComponentDescriptor.h"
#include "aax/sdk/AAX_IPropertyMap.h"
#include "aax/sdk/AAX_Result.h"

class AAX_IEffectParameters;
class AAX_IEffectGUI;

/** Makes a new instance's effect-parameters object; the host owns and deletes it. */
typedef AAX_IEffectParameters* (*AAX_CreateEffectParametersProc)();
/** Makes a new GUI object for an instance; the host owns and deletes it. */
typedef AAX_IEffectGUI* (*AAX_CreateEffectGUIProc)();

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;

  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddResourceInfo(int32_t resourceType, const char* fileName) = 0;
  /** A factory procedure (its address as a data pointer) under its procedure id. */
  virtual AAX_Result AddProcPtr(void* procPtr, int32_t procId) = 0;
  /** A new, empty property map owned by the host (null when the host gives none). */
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  /** A meter of the effect under its four-character type id. */
  virtual AAX_Result AddMeterDescription(uint32_t meterId, const char* name, const AAX_IPropertyMap* properties) = 0;
  /** A new component descriptor owned by the host (null when the host gives none). */
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  /** Adds a filled component to the effect. */
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
};

#endif
