/*
 * Answers the plug-in's questions about the stem-format feature from a fixed set of answers and
 * logs each question with its reply. AcquireFeatureProperties creates an info object on the heap
 * and counts it as outstanding; the plug-in ends its life with Release, which lowers the count.
 * The info refers back to its host and recorder, so both must outlive it.
 */
#include "HostFeatures.h"

#include <cstdio>

#include "aax/sdk/AAX_Types.h"

namespace aaxhost {

class RecordingFeatureInfo : public AAX_IFeatureInfo {
 public:
  // The properties are copied into the answer map in their given order, which decides the winner
  // among duplicate ids.
  explicit RecordingFeatureInfo(const RecordingDescriptionHost& host) : mHost(host), mAnswers(host.mRecorder) {
    for (const auto& property : host.mFeatures.properties) mAnswers.Add(property);
  }

  AAX_Result SupportLevel(int32_t* outLevel) const override {
    // Logged before either error return, so a failing query or a null argument also leaves its
    // line in the transcript.
    mHost.mRecorder.Add("featureinfo SupportLevel -> " +
                        (mHost.mFeatures.levelQueryFails ? std::string("failed")
                                                         : std::to_string(mHost.mFeatures.supportLevel)));
    if (mHost.mFeatures.levelQueryFails) return AAX_ERROR_UNIMPLEMENTED;
    if (outLevel == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    *outLevel = mHost.mFeatures.supportLevel;
    return AAX_SUCCESS;
  }

  const AAX_IPropertyMap* AcquireProperties() const override {
    mHost.mRecorder.Add("featureinfo AcquireProperties -> answers");
    // The map is a member of this info, so the pointer is valid only until Release.
    return &mAnswers;
  }

  void Release() override {
    mHost.mRecorder.Add("featureinfo Release");
    // The count must be lowered before the delete, because mHost is reached through this object;
    // nothing may touch a member afterwards.
    mHost.mOutstanding--;
    delete this;
  }

 private:
  // The answers as a map that logs each question.
  class Answers : public AAX_IPropertyMap {
   public:
    explicit Answers(RegistrationRecorder& recorder) : mRecorder(recorder) {}
    void Add(const std::pair<uint32_t, int32_t>& p) { mList.push_back(p); }
    // The plug-in cannot change the answers through the interface; the host fills them with Add.
    AAX_Result AddProperty(uint32_t, int32_t) override { return AAX_ERROR_UNIMPLEMENTED; }
    bool GetProperty(uint32_t id, int32_t* outValue) const override {
      // The first entry with the id wins. A null outValue is allowed and turns the call into a
      // test for presence.
      for (const auto& p : mList)
        if (p.first == id) {
          mRecorder.Add("featureinfo GetProperty " + Transcript::Value(static_cast<int32_t>(id)) + " -> " +
                        std::to_string(p.second));
          if (outValue) *outValue = p.second;
          return true;
        }
      mRecorder.Add("featureinfo GetProperty " + Transcript::Value(static_cast<int32_t>(id)) + " -> none");
      return false;
    }

   private:
    RegistrationRecorder& mRecorder;
    PropertyList mList;
  };

  // Private, so outside code cannot delete an info or put one on the stack; Release is the way
  // out.
  ~RecordingFeatureInfo() override = default;

  const RecordingDescriptionHost& mHost;
  Answers mAnswers;
};

RecordingDescriptionHost::RecordingDescriptionHost(RegistrationRecorder& recorder, const HostFeatures& features)
    : mRecorder(recorder), mFeatures(features) {}

AAX_IFeatureInfo* RecordingDescriptionHost::AcquireFeatureProperties(const AAX_UID& featureId) const {
  // Both conditions are needed: another feature id gets null even when stem-format information
  // exists.
  const bool known = (featureId == AAX_eFeature_StemFormat) && mFeatures.hasStemFormatInfo;
  mRecorder.Add("descriptionhost AcquireFeatureProperties " + UidText(featureId) + (known ? " -> featureinfo" : " -> (null)"));
  if (!known) return nullptr;
  mOutstanding++;
  return new RecordingFeatureInfo(*this);
}

std::string UidText(const AAX_UID& uid) {
  // The text is 38 characters, 32 hex digits with four dashes and two braces, plus the terminator,
  // so 40 bytes hold it.
  char text[40];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", uid.data1, uid.data2,
                uid.data3, uid.data4[0], uid.data4[1], uid.data4[2], uid.data4[3], uid.data4[4], uid.data4[5],
                uid.data4[6], uid.data4[7]);
  return text;
}

}  // namespace aaxhost
