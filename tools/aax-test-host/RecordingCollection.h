// aaxhost::RecordingCollection: the host's collection for one registration. Hands out recording
// effect descriptors, keeps the effects added with their ids and the package facts, and writes
// every call the plug-in makes into its transcript. Optionally throws from NewDescriptor, so that
// a test can see the library answer an exception escaping registration.
//
//   aaxhost::RecordingCollection collection(features);
//   const AAX_Result result = library.RegisterPlugin(&collection);
//   collection.GetTranscript().Print(stdout);
#ifndef AAXHOST_RECORDINGCOLLECTION_H
#define AAXHOST_RECORDINGCOLLECTION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostFeatures.h"
#include "RecordingEffectDescriptor.h"
#include "RegistrationRecorder.h"
#include "aax/sdk/AAX_ICollection.h"

namespace aaxhost {

struct EffectRecord {
  std::string effectId;
  const RecordingEffectDescriptor* descriptor;
};

class RecordingCollection : public AAX_ICollection {
 public:
  explicit RecordingCollection(const HostFeatures& features = HostFeatures());
  ~RecordingCollection() override;
  RecordingCollection(const RecordingCollection&) = delete;
  RecordingCollection& operator=(const RecordingCollection&) = delete;

  const AAX_IDescriptionHost* DescriptionHost() const override;
  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(const char* effectId, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(uint32_t version) override;

  /** The exception NewDescriptor throws when asked to. */
  struct InjectedFailure {};
  void ThrowFromNewDescriptor(bool doThrow) { mThrowFromNewDescriptor = doThrow; }
  /** NewDescriptor answers null. */
  void RefuseDescriptors(bool refuse) { mRefuseDescriptors = refuse; }

  Transcript& GetTranscript() { return mRecorder.GetTranscript(); }
  const std::vector<EffectRecord>& Effects() const { return mEffects; }
  const std::string& ManufacturerName() const { return mManufacturerName; }
  const std::vector<std::string>& PackageNames() const { return mPackageNames; }
  uint32_t PackageVersion() const { return mPackageVersion; }
  /** Feature infos the plug-in acquired and did not release. */
  int OutstandingFeatureInfos() const;

 private:
  mutable RegistrationRecorder mRecorder;  // DescriptionHost() is const but recorded
  std::unique_ptr<RecordingDescriptionHost> mDescriptionHost;
  std::vector<std::unique_ptr<RecordingEffectDescriptor>> mDescriptors;
  std::vector<EffectRecord> mEffects;
  std::string mManufacturerName;
  std::vector<std::string> mPackageNames;
  uint32_t mPackageVersion = 0;
  bool mThrowFromNewDescriptor = false;
  bool mRefuseDescriptors = false;
};

}  // namespace aaxhost

#endif
