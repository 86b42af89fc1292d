/*
 * Records how the plug-in describes one component: its context fields, auxiliary stems, property
 * maps and processing procedures. The field methods build a FieldRecord and a transcript line and
 * pass both to AddField. Property maps are created and owned here, then come back as arguments to
 * the procedure methods, which store their properties for later queries such as NativeProperty.
 * The recorder is held by reference and must outlive this object.
 */
#include "RecordingComponentDescriptor.h"

namespace aaxhost {

RecordingComponentDescriptor::RecordingComponentDescriptor(RegistrationRecorder& recorder, const std::string& name)
    : mRecorder(recorder), mName(name) {}

// The shared end of the field methods: prefixes the component's name to the line and keeps the
// record. Nothing is checked, so a repeated field index is recorded again and still answers
// success.
AAX_Result RecordingComponentDescriptor::AddField(const FieldRecord& field, const std::string& line) {
  mRecorder.Add(mName + " " + line);
  mFields.push_back(field);
  return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) {
  return AddField({FieldRecord::kAudioIn, field}, "AddAudioIn " + std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) {
  return AddField({FieldRecord::kAudioOut, field}, "AddAudioOut " + std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
  return AddField({FieldRecord::kAudioBufferLength, field}, "AddAudioBufferLength " + std::to_string(field));
}

// The packet size and port type go into the same record positions as the size and options of
// private data. Field 3 with size 16 and type 1 is written as "AddDataInPort 3 size 16 type 1".
AAX_Result RecordingComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, int32_t portType) {
  return AddField({FieldRecord::kDataInPort, field, static_cast<int32_t>(packetSize), portType},
                  "AddDataInPort " + std::to_string(field) + " size " + std::to_string(packetSize) + " type " +
                      std::to_string(portType));
}

AAX_Result RecordingComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t size, int32_t options) {
  return AddField({FieldRecord::kPrivateData, field, size, options},
                  "AddPrivateData " + std::to_string(field) + " size " + std::to_string(size) + " options " +
                      std::to_string(options));
}

AAX_Result RecordingComponentDescriptor::AddMeters(AAX_CFieldIndex field, const uint32_t* meterIds, uint32_t count) {
  // Keeps the count the plug-in claimed, apart from the ids actually read: null ids with count 2
  // give a record with count 2 and no ids.
  FieldRecord record{FieldRecord::kMeters, field, static_cast<int32_t>(count)};
  std::string line = "AddMeters " + std::to_string(field) + " count " + std::to_string(count);
  for (uint32_t i = 0; (meterIds != nullptr) && (i < count); i++) {
    record.meterIds.push_back(meterIds[i]);
    // Cast to signed because the transcript's Value is given 32-bit signed codes, as for stem
    // formats.
    line += " " + Transcript::Value(static_cast<int32_t>(meterIds[i]));
  }
  return AddField(record, line);
}

AAX_Result RecordingComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field) {
  return AddField({FieldRecord::kSideChainIn, field}, "AddSideChainIn " + std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAuxOutputStem(int32_t stemFormat, const char* name) {
  mRecorder.Add(mName + " AddAuxOutputStem " + Transcript::Value(stemFormat) + " " + Transcript::Quoted(name));
  // Kept apart from mFields, since an auxiliary stem is given by format and name and has no field
  // index.
  mAuxOutputStems.push_back({stemFormat, name ? name : ""});
  return AAX_SUCCESS;
}

AAX_IPropertyMap* RecordingComponentDescriptor::NewPropertyMap() {
  // The component owns the map and the plug-in gets a plain pointer, which stays valid while the
  // component lives even as more maps are added.
  mMaps.push_back(std::make_unique<RecordingPropertyMap>(mRecorder, mRecorder.NewName("map")));
  mRecorder.Add(mName + " NewPropertyMap -> " + mMaps.back()->Name());
  return mMaps.back().get();
}

AAX_Result RecordingComponentDescriptor::AddProcessProcNative(AAX_NativeProcessProc proc,
                                                              const AAX_IPropertyMap* properties) {
  mRecorder.Add(mName + " AddProcessProcNative " + (proc ? "proc" : "(null)") + " " + NameOf(properties));
  // A later call replaces both the procedure and its properties, so only the last native
  // registration is kept, though the transcript shows each one.
  mNativeProc = proc;
  mNativeProperties = PropertiesOf(properties);
  return AAX_SUCCESS;
}

AAX_Result RecordingComponentDescriptor::AddProcessProcDSP(const char* libraryName, const char* entrySymbol,
                                                           const AAX_IPropertyMap* properties) {
  mRecorder.Add(mName + " AddProcessProcDSP " + Transcript::Quoted(libraryName) + " " +
                Transcript::Quoted(entrySymbol) + " " + NameOf(properties));
  // Set even when both names are null, so it tells a DSP registration with empty names from none
  // at all.
  mHasDSPProc = true;
  mDSPLibrary = libraryName ? libraryName : "";
  mDSPEntry = entrySymbol ? entrySymbol : "";
  mDSPProperties = PropertiesOf(properties);
  return AAX_SUCCESS;
}

// Searches the properties in order and answers the first match. outValue may be null to test for
// presence only, and is left unchanged when the id is not found.
bool RecordingComponentDescriptor::NativeProperty(uint32_t id, int32_t* outValue) const {
  for (const auto& property : mNativeProperties)
    if (property.first == id) {
      if (outValue) *outValue = property.second;
      return true;
    }
  return false;
}

}  // namespace aaxhost
