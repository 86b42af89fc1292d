// aaxhost::HostInstance: one inserted instance of the plug-in in the test host: its effect
// parameters (made by the effect's procedure 0), its controller with transport and parameter
// record, its algorithm context once initialised, and its GUI (procedure 1) in an offscreen view
// container while the view is open. Owns all of them; the GUI goes before the effect parameters.
// Host calls come from the main thread or from host threads (the test host serialises them).
#ifndef AAXHOST_HOSTINSTANCE_H
#define AAXHOST_HOSTINSTANCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HostAlgorithmContext.h"
#include "HostController.h"
#include "OffscreenViewContainer.h"
#include "RecordingEffectDescriptor.h"
#include "aax/sdk/AAX_IEffectGUI.h"
#include "aax/sdk/AAX_IEffectParameters.h"

namespace aaxhost {

/** A chunk as the host keeps it in a saved show. */
struct SavedChunk {
  uint32_t chunkId;
  std::vector<char> data;
};

class HostInstance {
 public:
  /** Takes ownership of effect. */
  HostInstance(const std::string& name, AAX_IEffectParameters* effect);
  ~HostInstance();
  HostInstance(const HostInstance&) = delete;
  HostInstance& operator=(const HostInstance&) = delete;

  const std::string& Name() const { return mName; }
  AAX_IEffectParameters& Effect() { return *mEffect; }
  HostController& Controller() { return mController; }
  HostParameterRecord& ParameterRecord() { return mController.GetParameterRecord(); }

  /** Sets the stem formats and initialises the instance; then, when the effect has a component
   *  for these formats, builds its algorithm context and resets its private fields. The result is
   *  Initialize's; outResetResult (when given) gets the field resets' first failure. */
  AAX_Result Initialize(int32_t inputStemFormat, int32_t outputStemFormat, const RecordingEffectDescriptor* effect,
                        AAX_Result* outResetResult = nullptr);
  AAX_Result Uninitialize();
  bool IsInitialized() const { return mInitialized; }
  /** Null before an initialisation with a registered component. */
  HostAlgorithmContext* Context() { return mContext.get(); }

  /** Makes the GUI through the procedure, initialises it with this instance and gives it the
   *  offscreen container. */
  AAX_Result OpenView(AAX_CreateEffectGUIProc proc);
  /** Takes the container away, uninitialises and deletes the GUI. */
  AAX_Result CloseView();
  AAX_IEffectGUI* GUI() { return mGUI.get(); }
  OffscreenViewContainer& ViewContainer() { return mViewContainer; }

  /** Every chunk the instance reports, as a host saves them (count, ids, size, then data). */
  AAX_Result SaveChunks(std::vector<SavedChunk>& out);
  /** Hands each chunk back (SetChunk); the first failure's result. */
  AAX_Result RestoreChunks(const std::vector<SavedChunk>& chunks);

 private:
  const std::string mName;
  HostController mController;
  std::unique_ptr<AAX_IEffectParameters> mEffect;
  std::unique_ptr<HostAlgorithmContext> mContext;
  bool mInitialized = false;
  OffscreenViewContainer mViewContainer;
  std::unique_ptr<AAX_IEffectGUI> mGUI;
};

}  // namespace aaxhost

#endif
