// The description of the library's one effect for the host's registration: its identity and names,
// category, page table, factory procedures and meters, and one component per pair of input and
// output stem formats that both the host and the processor take. Each component names the
// algorithm context's fields, a property map (manufacturer and product codes, the plug-in type
// ids of its layout, the DSP cycle counts), the native pass-through procedure and the console
// DSP engine's procedure, which lives in a library of the console and is never loaded here.
//
// The processor's buses and name come from a processor made for the purpose through the plug-in's
// factory and deleted at the end; its constructor runs completely (logging, discovery) in between.
//
//   getPlugInDescription(*collection->NewDescriptor(), featureInfo);
//
// Runs on the host's registering thread; the host's objects are used only while it runs.
#ifndef AAX_PLUGINDESCRIPTION_H
#define AAX_PLUGINDESCRIPTION_H

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

#include "aax/sdk/AAX_IComponentDescriptor.h"
#include "aax/sdk/AAX_IEffectDescriptor.h"
#include "aax/sdk/AAX_IFeatureInfo.h"
#include "aax/sdk/AAX_Types.h"

namespace AAXClasses {

/** The registration's fixed values. */
struct PlugInDescriptionValues {
  static constexpr char kEffectId[] = "com.orvane.";
  static constexpr char kManufacturerName[] = "Orvane Acoustics, Inc";
  static constexpr char kPackageName[] = "Zonegram Live Plugin";
  static constexpr uint32_t kPackageVersion = 1;
  /** The name put before the processor's alternate display names (twice, then made unique). */
  static constexpr char kPlugInName[] = "Zonegram Live Plugin";
  static constexpr uint32_t kCategory = 512;
  static constexpr char kPageTableFile[] = "ZonegramControllerPageTable.xml";
  static constexpr uint32_t kManufacturerCode = AAX_FourCharCode("Orva");
  static constexpr uint32_t kProductCode = AAX_FourCharCode("ZglV");
  /** Meter type ids: this base plus the meter's index among the processor's meters. */
  static constexpr uint32_t kMeterTypeBase = AAX_FourCharCode("Metr");
  /** Longest meter name handed to the host. */
  static constexpr int kMaxMeterNameLength = 1024;
  static constexpr char kDSPLibrary[] = "ZonegramControllerPluginTI.dll";
  static constexpr char kDSPEntrySymbol[] = "AlgEntry";
  /** Audio buffer length code of the DSP procedure. */
  static constexpr int32_t kDSPAudioBufferLength = 2;
  /** Highest number of additional output buses given a stem of their own. */
  static constexpr int kMaxAuxOutputBuses = 15;
};

/** Describes the effect: makes a processor through the plug-in's factory, adds names, category,
 *  meters, page table, procedures and every component, and deletes the processor again. False
 *  (and nothing added) when the factory gives no processor. featureInfo may be null. */
bool getPlugInDescription(AAX_IEffectDescriptor& descriptor, const AAX_IFeatureInfo* featureInfo);

/** Whether the host takes the stem format: from its per-property answer when it decides per
 *  property and has one (ambisonics order 1 is asked as order 2), else when the format's index
 *  is at most 12 (mono to 7.1 DTS, and the empty format). */
bool hostSupportsStemFormat(int32_t stemFormat, const AAX_IFeatureInfo* featureInfo);

/** Adds a meter description for every parameter of a meter category; the number of meters. */
int addMeterDescriptions(const juce::AudioProcessor& processor, AAX_IEffectDescriptor& descriptor);

/** Fills one component for the full layout: fields, property map, auxiliary output stems and the
 *  two procedures; the component's native and DSP type ids are appended to pluginIds. */
void createDescriptor(AAX_IComponentDescriptor& component, const juce::AudioProcessor::BusesLayout& fullLayout,
                      const juce::AudioProcessor& processor, juce::Array<int32_t>& pluginIds, int numMeters);

}  // namespace AAXClasses

#endif
