/*
 * Turns a plug-in's registration calls into transcript lines and stored records, and answers later
 * lookups from those records. The two New calls name their maps and components through the shared
 * recorder and keep ownership here. The plug-in fills a component in and hands it back through
 * AddComponent. FindComponent searches what was added, so a component that was made but not added
 * is not found.
 */
#include "RecordingEffectDescriptor.h"

#include "aax/sdk/AAX_Types.h"

namespace aaxhost {

RecordingEffectDescriptor::RecordingEffectDescriptor(RegistrationRecorder& recorder, const std::string& name)
    : mRecorder(recorder), mName(name) {}

AAX_Result RecordingEffectDescriptor::AddName(const char* name) {
  mRecorder.Add(mName + " AddName " + Transcript::Quoted(name));
  // A null name is kept as an empty text, since a std::string cannot be built from a null pointer.
  mNames.push_back(name ? name : "");
  return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddCategory(uint32_t category) {
  mRecorder.Add(mName + " AddCategory " + std::to_string(category));
  mCategories.push_back(category);
  return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddResourceInfo(int32_t resourceType, const char* fileName) {
  mRecorder.Add(mName + " AddResourceInfo " + std::to_string(resourceType) + " " + Transcript::Quoted(fileName));
  mResources.push_back({resourceType, fileName ? fileName : ""});
  return AAX_SUCCESS;
}

AAX_Result RecordingEffectDescriptor::AddProcPtr(void* procPtr, int32_t procId) {
  mRecorder.Add(mName + " AddProcPtr " + std::to_string(procId) + (procPtr ? " proc" : " (null)"));
  // A second call with the same id replaces the pointer, while the transcript keeps both lines. A
  // stored null makes ProcPtr answer as it does for an unknown id.
  mProcs[procId] = procPtr;
  return AAX_SUCCESS;
}

AAX_IPropertyMap* RecordingEffectDescriptor::NewPropertyMap() {
  mMaps.push_back(std::make_unique<RecordingPropertyMap>(mRecorder, mRecorder.NewName("map")));
  mRecorder.Add(mName + " NewPropertyMap -> " + mMaps.back()->Name());
  // The pointer stays valid as the vector grows, because the unique_ptr moves and the map does
  // not.
  return mMaps.back().get();
}

AAX_Result RecordingEffectDescriptor::AddMeterDescription(uint32_t meterId, const char* name,
                                                          const AAX_IPropertyMap* properties) {
  mRecorder.Add(mName + " AddMeterDescription " + Transcript::Value(static_cast<int32_t>(meterId)) + " " +
                Transcript::Quoted(name) + " " + NameOf(properties));
  // PropertiesOf returns a copy, so later additions to the map do not reach the meter's record.
  mMeters.push_back({meterId, name ? name : "", PropertiesOf(properties)});
  return AAX_SUCCESS;
}

AAX_IComponentDescriptor* RecordingEffectDescriptor::NewComponentDescriptor() {
  // The refusal comes before NewName and uses up no number: after component#1 and a refusal, the
  // next one made is component#2.
  if (mRefuseComponents) {
    mRecorder.Add(mName + " NewComponentDescriptor -> (null)");
    return nullptr;
  }
  mMadeComponents.push_back(std::make_unique<RecordingComponentDescriptor>(mRecorder, mRecorder.NewName("component")));
  mRecorder.Add(mName + " NewComponentDescriptor -> " + mMadeComponents.back()->Name());
  return mMadeComponents.back().get();
}

AAX_Result RecordingEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  const auto* recording = dynamic_cast<const RecordingComponentDescriptor*>(component);
  mRecorder.Add(mName + " AddComponent " + (recording ? recording->Name() : std::string("(foreign component)")));
  // Null and a component of another class both end here, already in the transcript but not added.
  if (recording == nullptr) return AAX_ERROR_NULL_OBJECT;
  mComponents.push_back(recording);
  return AAX_SUCCESS;
}

void* RecordingEffectDescriptor::ProcPtr(int32_t procId) const {
  const auto found = mProcs.find(procId);
  return (found == mProcs.end()) ? nullptr : found->second;
}

const RecordingComponentDescriptor* RecordingEffectDescriptor::FindComponent(int32_t inputStemFormat,
                                                                             int32_t outputStemFormat) const {
  // A component that lacks either property is passed over, so the zeroes below are not compared as
  // formats.
  for (const RecordingComponentDescriptor* component : mComponents) {
    int32_t input = 0;
    int32_t output = 0;
    if (component->NativeProperty(AAX_eProperty_InputStemFormat, &input) &&
        component->NativeProperty(AAX_eProperty_OutputStemFormat, &output) && (input == inputStemFormat) &&
        (output == outputStemFormat))
      return component;
  }
  return nullptr;
}

}  // namespace aaxhost
