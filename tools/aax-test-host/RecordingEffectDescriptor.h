// aaxhost::RecordingEffectDescriptor: an effect descriptor the host hands out during registration.
// Keeps names, categories, resources, factory procedures, meters and the components added, and
// writes each call to the transcript. Owns the maps and component descriptors it makes.
#ifndef AAXHOST_RECORDINGEFFECTDESCRIPTOR_H
#define AAXHOST_RECORDINGEFFECTDESCRIPTOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingComponentDescriptor.h"
#include "RecordingPropertyMap.h"
#include "RegistrationRecorder.h"
#include "aax/sdk/AAX_IEffectDescriptor.h"

namespace aaxhost {

struct MeterRecord {
  uint32_t meterId;
  std::string name;
  PropertyList properties;
};

struct ResourceRecord {
  int32_t type;
  std::string fileName;
};

class RecordingEffectDescriptor : public AAX_IEffectDescriptor {
 public:
  RecordingEffectDescriptor(RegistrationRecorder& recorder, const std::string& name);

  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(uint32_t category) override;
  AAX_Result AddResourceInfo(int32_t resourceType, const char* fileName) override;
  AAX_Result AddProcPtr(void* procPtr, int32_t procId) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddMeterDescription(uint32_t meterId, const char* name, const AAX_IPropertyMap* properties) override;
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;

  const std::string& Name() const { return mName; }
  const std::vector<std::string>& Names() const { return mNames; }
  const std::vector<uint32_t>& Categories() const { return mCategories; }
  const std::vector<ResourceRecord>& Resources() const { return mResources; }
  const std::vector<MeterRecord>& Meters() const { return mMeters; }
  /** The procedure registered under the id, null when none. */
  void* ProcPtr(int32_t procId) const;
  /** The components added, in order. */
  const std::vector<const RecordingComponentDescriptor*>& Components() const { return mComponents; }
  /** The first component whose native properties name these main stem formats; null when none. */
  const RecordingComponentDescriptor* FindComponent(int32_t inputStemFormat, int32_t outputStemFormat) const;

  /** Makes later NewComponentDescriptor calls answer null (a host that gives no more). */
  void RefuseComponentDescriptors(bool refuse) { mRefuseComponents = refuse; }

 private:
  RegistrationRecorder& mRecorder;
  const std::string mName;
  std::vector<std::string> mNames;
  std::vector<uint32_t> mCategories;
  std::vector<ResourceRecord> mResources;
  std::map<int32_t, void*> mProcs;
  std::vector<MeterRecord> mMeters;
  std::vector<std::unique_ptr<RecordingPropertyMap>> mMaps;
  std::vector<std::unique_ptr<RecordingComponentDescriptor>> mMadeComponents;
  std::vector<const RecordingComponentDescriptor*> mComponents;
  bool mRefuseComponents = false;
};

}  // namespace aaxhost

#endif
