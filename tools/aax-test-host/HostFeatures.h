// aaxhost::HostFeatures: what the recording host says about its stem-format feature during
// registration: nothing at all (no description host), no information for the feature, or a
// support level with per-property answers (property id = stem-format code, value 2 = supported).
// aaxhost::RecordingDescriptionHost serves it and writes each question to the transcript.
#ifndef AAXHOST_HOSTFEATURES_H
#define AAXHOST_HOSTFEATURES_H

#include <cstdint>
#include <string>

#include "RecordingPropertyMap.h"
#include "RegistrationRecorder.h"
#include "aax/sdk/AAX_IDescriptionHost.h"

namespace aaxhost {

struct HostFeatures {
  /** Whether the collection has a description host at all. */
  bool hasDescriptionHost = true;
  /** Whether the description host has information on the stem-format feature. */
  bool hasStemFormatInfo = false;
  /** The information's support level; its query fails when levelQueryFails. */
  int32_t supportLevel = 0;
  bool levelQueryFails = false;
  /** The per-property answers. */
  PropertyList properties;
};

class RecordingDescriptionHost : public AAX_IDescriptionHost {
 public:
  RecordingDescriptionHost(RegistrationRecorder& recorder, const HostFeatures& features);
  AAX_IFeatureInfo* AcquireFeatureProperties(const AAX_UID& featureId) const override;

  /** Feature infos handed out and not yet released. */
  int OutstandingFeatureInfos() const { return mOutstanding; }

 private:
  friend class RecordingFeatureInfo;
  RegistrationRecorder& mRecorder;
  const HostFeatures mFeatures;
  mutable int mOutstanding = 0;
};

/** The text form of a unique id, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}. */
std::string UidText(const AAX_UID& uid);

}  // namespace aaxhost

#endif
