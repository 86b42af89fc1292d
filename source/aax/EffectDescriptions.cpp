// The library's answer to the host's registration: the one effect, described by
// getPlugInDescription, added under its identifier with the manufacturer and the package.
//
// The host's feature information is given back on every way out, an exception included (the
// entry point turns that into the host's "unexpected failure").
#include <memory>

#include "aax/PlugInDescription.h"
#include "aax/ScopedFrameworkInitialiser.h"
#include "aax/sdk/AAX_PlugInBinding.h"

namespace {

using AAXClasses::PlugInDescriptionValues;

struct FeatureInfoRelease {
  void operator()(AAX_IFeatureInfo* info) const { info->Release(); }
};

}  // namespace

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
  if (collection == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  const AAXClasses::ScopedFrameworkInitialiser framework;

  std::unique_ptr<AAX_IFeatureInfo, FeatureInfoRelease> stemFormats;
  if (const AAX_IDescriptionHost* host = collection->DescriptionHost())
    stemFormats.reset(host->AcquireFeatureProperties(AAX_eFeature_StemFormat));

  AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
  if (descriptor == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Without a processor there is nothing to describe: no effect rather than an empty one.
  if (!AAXClasses::getPlugInDescription(*descriptor, stemFormats.get())) return AAX_ERROR_NULL_OBJECT;

  collection->AddEffect(PlugInDescriptionValues::kEffectId, descriptor);
  collection->SetManufacturerName(PlugInDescriptionValues::kManufacturerName);
  collection->AddPackageName(PlugInDescriptionValues::kPackageName);
  collection->AddPackageName(PlugInDescriptionValues::kPackageName);
  collection->SetPackageVersion(PlugInDescriptionValues::kPackageVersion);
  return AAX_SUCCESS;
}
