// aaxhost::RecordingComponentDescriptor: a component descriptor the host hands out during
// registration. Keeps every field, stem and procedure in the order registered (enough to build the
// component's algorithm context later) and writes each call to the transcript. Owns the property
// maps it makes.
#ifndef AAXHOST_RECORDINGCOMPONENTDESCRIPTOR_H
#define AAXHOST_RECORDINGCOMPONENTDESCRIPTOR_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordingPropertyMap.h"
#include "RegistrationRecorder.h"
#include "aax/sdk/AAX_IComponentDescriptor.h"

namespace aaxhost {

/** One field of the algorithm context as registered. */
struct FieldRecord {
  enum Kind { kAudioIn, kAudioOut, kAudioBufferLength, kDataInPort, kPrivateData, kMeters, kSideChainIn };
  FieldRecord(Kind k, AAX_CFieldIndex f, int32_t s = 0, int32_t o = 0) : kind(k), field(f), size(s), options(o) {}
  Kind kind;
  AAX_CFieldIndex field;
  /** Packet size of a data port, block size of private data, meter count of meters. */
  int32_t size = 0;
  /** Port type of a data port, options of private data. */
  int32_t options = 0;
  std::vector<uint32_t> meterIds;
};

struct AuxOutputStem {
  int32_t stemFormat;
  std::string name;
};

class RecordingComponentDescriptor : public AAX_IComponentDescriptor {
 public:
  RecordingComponentDescriptor(RegistrationRecorder& recorder, const std::string& name);

  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) override;
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) override;
  AAX_Result AddMeters(AAX_CFieldIndex field, const uint32_t* meterIds, uint32_t count) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
  AAX_Result AddAuxOutputStem(int32_t stemFormat, const char* name) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProcNative(AAX_NativeProcessProc proc, const AAX_IPropertyMap* properties) override;
  AAX_Result AddProcessProcDSP(const char* libraryName, const char* entrySymbol,
                               const AAX_IPropertyMap* properties) override;

  const std::string& Name() const { return mName; }
  const std::vector<FieldRecord>& Fields() const { return mFields; }
  const std::vector<AuxOutputStem>& AuxOutputStems() const { return mAuxOutputStems; }
  /** Null when none was registered. */
  AAX_NativeProcessProc NativeProc() const { return mNativeProc; }
  /** The properties as they were when the native procedure was registered. */
  const PropertyList& NativeProperties() const { return mNativeProperties; }
  bool HasDSPProc() const { return mHasDSPProc; }
  const std::string& DSPLibrary() const { return mDSPLibrary; }
  const std::string& DSPEntry() const { return mDSPEntry; }
  const PropertyList& DSPProperties() const { return mDSPProperties; }
  /** A property of the properties registered with the native procedure. */
  bool NativeProperty(uint32_t id, int32_t* outValue) const;

 private:
  AAX_Result AddField(const FieldRecord& field, const std::string& line);

  RegistrationRecorder& mRecorder;
  const std::string mName;
  std::vector<FieldRecord> mFields;
  std::vector<AuxOutputStem> mAuxOutputStems;
  std::vector<std::unique_ptr<RecordingPropertyMap>> mMaps;
  AAX_NativeProcessProc mNativeProc = nullptr;
  PropertyList mNativeProperties;
  bool mHasDSPProc = false;
  std::string mDSPLibrary;
  std::string mDSPEntry;
  PropertyList mDSPProperties;
};

}  // namespace aaxhost

#endif
