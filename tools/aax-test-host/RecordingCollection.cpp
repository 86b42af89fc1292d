/*
 * Plays the host's side of a registration, writing each call into the recorder before acting on
 * it. Descriptors are made by NewDescriptor and owned here; AddEffect only ties an id to one of
 * them. The recorder is shared by reference with the description host and the descriptors, so it
 * is declared first and outlives them.
 */
#include "RecordingCollection.h"

namespace aaxhost {

RecordingCollection::RecordingCollection(const HostFeatures& features) {
  // Without this feature the pointer stays null, and DescriptionHost() answers null as a host
  // lacking that interface would.
  if (features.hasDescriptionHost) mDescriptionHost = std::make_unique<RecordingDescriptionHost>(mRecorder, features);
}

RecordingCollection::~RecordingCollection() = default;

const AAX_IDescriptionHost* RecordingCollection::DescriptionHost() const {
  mRecorder.Add(std::string("collection DescriptionHost -> ") + (mDescriptionHost ? "descriptionhost" : "(null)"));
  return mDescriptionHost.get();
}

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor() {
  // Tested before mRefuseDescriptors, so throwing wins when both are set.
  if (mThrowFromNewDescriptor) {
    mRecorder.Add("collection NewDescriptor -> throws");
    throw InjectedFailure();
  }
  if (mRefuseDescriptors) {
    mRecorder.Add("collection NewDescriptor -> (null)");
    return nullptr;
  }
  // Held by unique_ptr so that the pointers given out, and those in mEffects, stay valid when the
  // vector grows.
  mDescriptors.push_back(std::make_unique<RecordingEffectDescriptor>(mRecorder, mRecorder.NewName("effect")));
  mRecorder.Add("collection NewDescriptor -> " + mDescriptors.back()->Name());
  return mDescriptors.back().get();
}

AAX_Result RecordingCollection::AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) {
  // Null or a descriptor of another class gives null here; the call is still written to the
  // transcript, but no effect is added.
  const auto* recording = dynamic_cast<const RecordingEffectDescriptor*>(descriptor);
  mRecorder.Add("collection AddEffect " + Transcript::Quoted(effectId) + " " +
                (recording ? recording->Name() : std::string("(foreign descriptor)")));
  if (recording == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Ids are not compared, so adding the same id twice leaves two entries.
  mEffects.push_back({effectId ? effectId : "", recording});
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name) {
  mRecorder.Add("collection SetManufacturerName " + Transcript::Quoted(name));
  mManufacturerName = name ? name : "";
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::AddPackageName(const char* name) {
  mRecorder.Add("collection AddPackageName " + Transcript::Quoted(name));
  mPackageNames.push_back(name ? name : "");
  return AAX_SUCCESS;
}

AAX_Result RecordingCollection::SetPackageVersion(uint32_t version) {
  mRecorder.Add("collection SetPackageVersion " + std::to_string(version));
  mPackageVersion = version;
  return AAX_SUCCESS;
}

int RecordingCollection::OutstandingFeatureInfos() const {
  return mDescriptionHost ? mDescriptionHost->OutstandingFeatureInfos() : 0;
}

}  // namespace aaxhost
