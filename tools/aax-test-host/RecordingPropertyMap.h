// aaxhost::RecordingPropertyMap: a property map the host hands to the plug-in during registration;
// keeps the properties in the order added and writes each addition to the transcript.
#ifndef AAXHOST_RECORDINGPROPERTYMAP_H
#define AAXHOST_RECORDINGPROPERTYMAP_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RegistrationRecorder.h"
#include "aax/sdk/AAX_IPropertyMap.h"

namespace aaxhost {

typedef std::vector<std::pair<uint32_t, int32_t>> PropertyList;

class RecordingPropertyMap : public AAX_IPropertyMap {
 public:
  RecordingPropertyMap(RegistrationRecorder& recorder, const std::string& name);

  AAX_Result AddProperty(uint32_t id, int32_t value) override;
  bool GetProperty(uint32_t id, int32_t* outValue) const override;

  const std::string& Name() const { return mName; }
  /** In the order first added (a replaced value keeps its place). */
  const PropertyList& Properties() const { return mProperties; }

 private:
  RegistrationRecorder& mRecorder;
  const std::string mName;
  PropertyList mProperties;
};

/** The properties of a map the plug-in handed back, or none for a map the host did not make. */
PropertyList PropertiesOf(const AAX_IPropertyMap* map);
/** Its name in the transcript ("(null)" or "(foreign map)" for maps the host did not make). */
std::string NameOf(const AAX_IPropertyMap* map);

}  // namespace aaxhost

#endif
