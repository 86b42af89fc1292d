/*
 * Stores properties in a flat list searched from the front, with one entry per id, and lets the
 * descriptors read back a map they get as a bare interface pointer.
 */
#include "RecordingPropertyMap.h"

namespace aaxhost {

RecordingPropertyMap::RecordingPropertyMap(RegistrationRecorder& recorder, const std::string& name)
    : mRecorder(recorder), mName(name) {}

AAX_Result RecordingPropertyMap::AddProperty(uint32_t id, int32_t value) {
  mRecorder.Add(mName + " AddProperty " + std::to_string(id) + " = " + Transcript::Value(value));
  // Replacing in place keeps ids unique: adding 7 = 1, 8 = 2, 7 = 3 leaves (7, 3), (8, 2), with
  // three transcript lines.
  for (auto& property : mProperties)
    if (property.first == id) {
      property.second = value;
      return AAX_SUCCESS;
    }
  mProperties.emplace_back(id, value);
  return AAX_SUCCESS;
}

bool RecordingPropertyMap::GetProperty(uint32_t id, int32_t* outValue) const {
  for (const auto& property : mProperties)
    if (property.first == id) {
      // A null outValue makes this a plain test for presence.
      if (outValue) *outValue = property.second;
      return true;
    }
  return false;
}

PropertyList PropertiesOf(const AAX_IPropertyMap* map) {
  const auto* recording = dynamic_cast<const RecordingPropertyMap*>(map);
  return recording ? recording->Properties() : PropertyList();
}

std::string NameOf(const AAX_IPropertyMap* map) {
  if (map == nullptr) return "(null)";
  const auto* recording = dynamic_cast<const RecordingPropertyMap*>(map);
  return recording ? recording->Name() : "(foreign map)";
}

}  // namespace aaxhost
