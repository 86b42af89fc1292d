// The fake plug-in's registration: one effect with a component per stem format the host accepts
// (mono, stereo and 5.1, equal in and out), asking the host's stem-format feature per property
// where it answers so. FAKE_AAX_THROW=descriptions makes it throw.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FakeEffect.h"
#include "FakeGUI.h"
#include "aax/sdk/AAX_PlugInBinding.h"
#include "aax/sdk/AAX_StemFormat.h"

namespace {

constexpr char kEffectId[] = "com.example.fake";
constexpr int32_t kFormats[] = {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, AAX_eStemFormat_5_1};
// Applies when the host gives no answer per property: stem formats with an index up to and
// including 12 are then taken.
constexpr int32_t kHighestIndexWithoutInfo = 12;

// The stem format's own value serves as the property ID in the host's answers. The host is asked
// when it has feature info and reports its support level as by-property; a null info goes straight
// to the index test at the end.
bool HostAccepts(const AAX_IFeatureInfo* info, int32_t stemFormat) {
  int32_t level = 0;
  if ((info != nullptr) && (info->SupportLevel(&level) == AAX_SUCCESS) && (level == AAX_eSupportLevel_ByProperty)) {
    const AAX_IPropertyMap* answers = info->AcquireProperties();
    int32_t value = 0;
    if ((answers != nullptr) && answers->GetProperty(static_cast<uint32_t>(stemFormat), &value))
      return value == AAX_eProperty_Value_Supported;
  }
  // Reached also when the host answers by property but has no entry for this format. An entry with
  // another value than Supported has already refused it above.
  return AAX_StemFormatIndex(stemFormat) <= kHighestIndexWithoutInfo;
}

void DescribeComponent(AAX_IComponentDescriptor& component, int32_t stemFormat) {
  // The indices 0 to 4 are the slots that FakeEffect::ProcessProc reads from its context, so a
  // change here must be made there too.
  component.AddAudioIn(0);
  component.AddAudioOut(1);
  component.AddAudioBufferLength(2);
  // Port 3 receives the master bypass packet that EffectInit registers under the same index.
  component.AddDataInPort(3, sizeof(int32_t), AAX_eDataInPortType_Buffered);
  // One int32 that FakeEffect::ResetFieldData fills with the channel count.
  component.AddPrivateData(4, sizeof(int32_t), AAX_ePrivateDataOptions_Default);
  AAX_IPropertyMap* properties = component.NewPropertyMap();
  if (properties != nullptr) {
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<int32_t>(AAX_FourCharCode("Fake")));
    properties->AddProperty(AAX_eProperty_ProductID, static_cast<int32_t>(AAX_FourCharCode("Test")));
    // Input and output get the same format because EffectInit refuses an instance whose formats
    // differ.
    properties->AddProperty(AAX_eProperty_InputStemFormat, stemFormat);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, stemFormat);
  }
  component.AddProcessProcNative(&fakeplugin::FakeEffect::ProcessProc, properties);
}

}  // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  const char* which = std::getenv("FAKE_AAX_THROW");
  // Thrown before anything is acquired from the host, so there is nothing to release on this way
  // out.
  if ((which != nullptr) && (std::strcmp(which, "descriptions") == 0)) throw std::runtime_error("descriptions");

  const AAX_IDescriptionHost* host = collection->DescriptionHost();
  AAX_IFeatureInfo* info = host ? host->AcquireFeatureProperties(AAX_eFeature_StemFormat) : nullptr;
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (effect == nullptr) {
    if (info) info->Release();
    return AAX_ERROR_NULL_OBJECT;
  }
  effect->AddName("Fake Plug-In");
  effect->AddName("Fake");
  effect->AddCategory(1);
  effect->AddProcPtr(reinterpret_cast<void*>(&fakeplugin::FakeGUI::Create), AAX_ProcPtrID_Create_EffectGUI);
  effect->AddProcPtr(reinterpret_cast<void*>(&fakeplugin::FakeEffect::Create), AAX_ProcPtrID_Create_EffectParameters);
  for (const int32_t format : kFormats) {
    // A refused format just gets no component; the effect is still added to the collection.
    if (!HostAccepts(info, format)) continue;
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (component == nullptr) continue;
    DescribeComponent(*component, format);
    effect->AddComponent(component);
  }
  collection->AddEffect(kEffectId, effect);
  collection->SetManufacturerName("Example");
  collection->AddPackageName("Fake Package");
  collection->SetPackageVersion(1);
  // Released after the loop, since HostAccepts reads it for each format.
  if (info) info->Release();
  return AAX_SUCCESS;
}
